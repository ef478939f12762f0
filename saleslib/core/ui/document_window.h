// The sales document windows built from a description: the header controls
// with their binding numbers (401 text boxes, 501 lists, 601 date boxes),
// the tab pages, the line panel of the window's variant with the line grid
// 框, and the buttons mapped to what they do. What every document window
// does the same (a new document with its preview number, loading a stored
// header and its lines, the line panel's lookups and arithmetic, the stored
// number shown after a save, the lock check) is here once; a window adds
// its description and the few handlers only it has.
#pragma once

#include "saleslib/core/line_panel.h"
#include "saleslib/core/ui/control_kit.h"
#include "saleslib/core/ui/line_panel.h"
#include "saleslib/core/ui/sales_window_frame.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace saleslib {

class DocumentWindow;

using WindowHandler = std::function<void(DocumentWindow&)>;

struct ButtonSpec {
    const char* name;
    const char* caption;
    WindowHandler on_click;
    int area = header_area;     // header_area: the button bar under the pages
};

// A box's Enter handler.
struct EnterSpec {
    const char* box;
    WindowHandler on_enter;
};

// What one save or posting did, as the window shows it afterwards.
struct StoreOutcome {
    bool done = false;    // saved (保存) or posted (处理), as asked
    bool stored = false;  // the document is stored under `number` (also a posting that stopped after storing it)
    std::string number = {};  // the number it is stored under
    std::string status = {};  // the status it is stored with ("" leaves the status box)
    bool cancelled = false;   // the clerk withdrew (e.g. no warehouse chosen): nothing was refused
    // Runs after a completed posting, before the reminder and the print
    // question (e.g. the payment picker of the delivery the posting wrote).
    std::function<void()> after_posting = {};
};

// The outcome of a delivery-type save or posting, which stores the document
// before the warehouse question: a posting left there (not `done`) is
// stored all the same when `saved`, and later saves use its number. A save
// is stored exactly when it is done.
inline StoreOutcome stored_before_warehouse(bool post, bool done, bool saved, std::string number, std::string status) {
    StoreOutcome outcome{.done = done, .stored = post ? saved : done, .number = std::move(number)};
    if (post) outcome.status = std::move(status);
    return outcome;
}

// Reads the posting's input from the controls and saves (post false) or
// posts the document. It runs while the busy popup is up; the popup steps
// aside for every question and message it shows.
using DocumentStore = std::function<StoreOutcome(DocumentWindow&, bool post)>;

// How the window saves, posts, opens and prints its document.
struct DocumentSteps {
    DocumentStore store = {};
    const char* line_key = "";                 // the number column of the header and line tables
    std::vector<const char*> required_boxes = {};  // 处理 refuses when one is empty or there are no lines
    const char* incomplete_message = "";
    const char* posted_status = "";            // the status box after a posting
    const char* reminder_box = "";             // the 即时提醒 check box ("" none)
    const char* reminder_number_label = "";    // "订货单号": "…已处理完成，订货单号：N"
    const char* print_question = "";           // asked after a posting
    const char* not_stored_message = "表单尚未处理或保存！";
    // Stored statuses a document opens read-only in (besides the lock).
    std::vector<const char*> closed_statuses = {};
    // Refused on 保存 when the document is stored or shown as closed ("" saves anyway).
    const char* closed_save_message = "";
    bool refusal_disables_posting = false;     // 处理 left disabled after a refusal
    bool recompute_before_posting = false;     // 金额 recomputed before the input is read
    // 打印列表's second line: "<date label>：<date>-<tail label>：<tail box>".
    const char* list_date_box = "";
    const char* list_date_label = "";
    const char* list_tail_label = "";
    const char* list_tail_box = "";
    // Runs after a stored document was loaded.
    WindowHandler after_open = {};
};

// A header column of the form's table as the window sees it: the control
// that shows it, the stored column, the caption messages name the box by.
struct HeaderControl {
    const char* control;
    const char* column;
    const char* caption;
    bool date = false;    // a date box (no length to check)
    bool loaded = true;   // opening a stored document shows the stored value
};

struct DocumentDescription {
    const char* form;              // the form in setup_biaodan ("销售订货")
    const char* caption;           // the window's title
    int width = 800, height = 554;
    const char* number_box;        // 401001
    const char* customer_box;      // the customer number box
    const char* status_box;        // 501001
    const char* group_box = "销售组";
    const char* total_box;         // the document total (2 decimals)
    std::vector<const char*> pages;
    // The controls in layout order. A header column's box is named here
    // where it sits (with what only the layout knows: a list, a button,
    // read-only); its caption and, for a date column, its date box come
    // from its row of `header_columns`, unless given here.
    std::vector<ControlSpec> controls;
    // The form's header columns (header_controls of its table): loaded from
    // a stored header and checked against their columns before a save.
    std::vector<HeaderControl> header_columns;
    const char* grid_tag;
    std::vector<const char*> grid_columns;         // after the mark column "*"
    std::vector<const char*> hidden_grid_columns;  // kept at width 0
    LinePanelKind panel;
    std::vector<ButtonSpec> buttons;
    std::vector<EnterSpec> enter_handlers;
    // Boxes a new document empties (check boxes: unchecked) besides the line panel's.
    std::vector<const char*> emptied_on_reset;
    // The staff lists filled from their pick list at every reset (box, setup_sz type).
    std::vector<std::pair<const char*, const char*>> pick_lists;
    // Runs at the end of every reset, after the common steps.
    WindowHandler after_reset;
    // Runs after the grid changed through the line panel (add, delete, edit).
    WindowHandler after_lines_changed;
    // The receipt discount box ("" none): refused where it is typed when it
    // is no number, below zero or above the document total.
    const char* receipt_discount_box = "";
    DocumentSteps steps;
};

class DocumentWindow : public SalesWindowFrame {
    Q_OBJECT
public:
    DocumentWindow(platform::db::Database& db, DocumentDescription description, QWidget* parent = nullptr);

    const DocumentDescription& description() const { return description_; }
    const LinePanelVariant& variant() const { return variant_; }

    // The controls are read and set through the frame's accessors by name.
    QTabWidget* pages() const { return pages_; }

    platform::ui::ListView* grid_view() const { return line_panel_.grid_view(); }
    platform::ui::ListModel& grid();
    // A stored document of the window's form is on screen, opened under
    // `number`: saves update it, and what was seen of it is kept.
    void document_opened(const std::string& number);

    // ---- the document ----------------------------------------------------------
    // The common steps of a new document: grid cleared, document_saved 0,
    // 处理 and 保存 enabled, the status list's first item, the group code
    // and the preview number, the pick lists, the boxes emptied, focus to
    // the goods name; then the window's own after_reset.
    void reset_document();
    // The preview number again (a new document, just before its first save).
    void refresh_preview_number();
    // After a completed save: the number the document was stored under goes
    // into the number box and every later save uses it.
    void document_stored(const std::string& number);
    // 调单: a stored document chosen and shown (show_stored).
    void open_stored();
    // The stored document `number` (its header row's [ID] `id`) on screen:
    // its header and lines loaded, the lock and the closed statuses applied.
    // A window that opens its documents its own way overrides it.
    virtual void show_stored(const std::string& id, const std::string& number);
    // After a refused save or posting: when another clerk changed the stored
    // document since this window read it, what is stored is shown again in
    // place of what was typed.
    void show_stored_if_changed();
    // 保存 and 处理 as the description's steps say.
    void save_draft();
    void post();
    // 打印单据 and 打印列表.
    void print_form();
    void print_list();
    // The status the document on screen is stored with ("" when not stored).
    std::string stored_status();
    // The bound header controls (but the number box) from the row of `table` with this [ID].
    void load_stored_header(const std::string& table, const std::string& id);
    // Closing (退出, Esc, the title bar) asks first when lines are unsaved.
    void reject() override;
    // Whether the grid holds lines no save has stored.
    bool has_unsaved_lines() const { return line_panel_.has_unsaved_lines(); }
    // Lines filled from elsewhere (an order taken over, its continuation, a
    // delivery taken back) are unsaved too; a stored document's are not.
    void set_unsaved_lines(bool unsaved) { line_panel_.set_unsaved_lines(unsaved); }

    // Prints the document's form (the form printer) under the number it is
    // stored under, which the number box holds once the document was saved
    // or loaded. Before that the box holds only a preview of the next number
    // (the document of whoever saves first): nothing is printed and
    // `not_stored_message` is shown. True when the form went to the printer.
    bool print_stored_form(const std::string& not_stored_message);
    // The header row with this [ID] into the bound controls of the ranges,
    // and the lines of `number` from the form's line table into the grid.
    void load_header(const std::string& id, std::pair<int, int> texts, std::pair<int, int> lists,
                     std::pair<int, int> dates, const std::string& table);
    // The header row with this [ID] of `table` (another form's, when a
    // document is copied in) into only these header-column controls.
    void load_header_boxes(const std::string& table, const std::string& id, const std::vector<std::string>& controls);
    void load_lines(const std::string& table, const std::string& key_column, const std::string& number);
    // The document total from the grid: 金额 recomputed (with 其他) and summed.
    void recompute_total();
    // The document total: the grid's 金额 as they stand, summed (2 decimals).
    void show_grid_total();
    // 保存 and 处理 enabled or not.
    void enable_saving(bool enabled);

    // ---- the line panel (also what its buttons and keys do) -------------------
    LinePanel& line_panel() { return line_panel_; }

private:
    StoreOutcome store_while_busy(bool post);
    // A value longer or larger than its column holds is refused here, before
    // any statement, with a message naming the box and the limit.
    bool header_values_fit();
    // The receipt discount box as it was typed; false after refusing it.
    bool receipt_discount_sound();

    DocumentDescription description_;
    const LinePanelVariant& variant_;
    QTabWidget* pages_ = nullptr;
    LinePanel line_panel_;
};

} // namespace saleslib
