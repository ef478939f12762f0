// The query windows of the sales library built from a description: a search
// bar (date boxes, a keyword box, buttons), the main list 框 that sorts on a
// header click, tab pages with boxes and grids (a page may hold tabs of its
// own), a footer of boxes and buttons, and printing of a list through the
// print-query window. The main list is filled by the list engine from the
// description's constants unless the window gives its own search. What a
// window adds is its description and the handlers only it has.
#pragma once

#include "platform/ui/core/list_model.h"
#include "platform/ui/core/timer.h"
#include "saleslib/core/query_lists.h"
#include "saleslib/core/ui/control_kit.h"
#include "saleslib/core/ui/sales_window_frame.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace saleslib {

class QueryWindow;

using QueryHandler = std::function<void(QueryWindow&)>;

struct QueryGrid {
    const char* name;                       // objectName of the view
    std::vector<const char*> columns = {};  // after the mark column "*"; empty: laid out by what loads it
    std::vector<const char*> hidden_columns = {}; // kept at width 0 whatever loads it
    bool sort_on_header_click = false;
    bool hidden = false;                    // a working grid, never shown
};

struct QueryButton {
    const char* name;
    const char* caption;
    QueryHandler on_click = {};
};

struct QueryPage {
    const char* title;
    std::vector<ControlSpec> controls = {};
    std::vector<QueryGrid> grids = {};
    std::vector<QueryButton> buttons = {};
    // Tabs inside the page (their tab control's objectName and pages).
    const char* tabs_name = "";
    std::vector<QueryPage> pages = {};
};

struct QueryPrint {
    const char* button;                     // the button that prints
    const char* title;
    // The subtitle, from the window's boxes ("" when not given).
    std::function<std::string(QueryWindow&)> subtitle = {};
    const char* list = "框";                // the grid printed
};

struct QueryDescription {
    const char* caption;
    int width = 800, height = 600;
    // The search bar: its controls, then its buttons.
    std::vector<ControlSpec> search_controls;
    std::vector<QueryButton> search_buttons;
    // The boxes the criteria come from ("" none).
    const char* from_box = "日期框1";
    const char* to_box = "日期框2";
    const char* keyword_box = "关键字";
    // The search bar's button that searches ("" none).
    const char* search_button = "超级按钮2";
    // Enter in the keyword box searches; with search_on_typing every change
    // does, after typing_pause_ms without a further change (0: at once).
    bool search_on_typing = false;
    int typing_pause_ms = 0;
    // The main list and the constants it is loaded with.
    const char* list_name = "框";
    QueryListConstants list;
    bool sort_on_header_click = true;
    // Replaces the default search (load_query_list with the constants).
    QueryHandler on_search = {};
    // The main list's current row changed (not called for "no row").
    QueryHandler on_current_row = {};
    // The tab pages under the main list.
    const char* pages_name = "选择夹1";
    std::vector<QueryPage> pages = {};
    // The footer under everything.
    std::vector<ControlSpec> footer_controls = {};
    std::vector<QueryButton> footer_buttons = {};
    std::vector<QueryPrint> prints = {};
    // The button that closes the window ("" none).
    const char* close_button = "按钮1";
};

// What a page of a paged main list is read with: the order (columns of the
// query, each with its direction), the rows skipped, and at most how many
// (negative: every one left).
struct PageRequest {
    std::vector<std::pair<std::string, bool>> order; // column, descending
    long long offset = 0;
    long long limit = -1;
};

// A main list read a page at a time, for a result that may hold a shop's
// year. `read` fills a scratch list (laid out by what it reads) with the
// page's rows and gives false when nothing could be read; the window puts
// them under the main list's columns by title.
struct PagedList {
    std::function<bool(platform::ui::ListModel& page, const PageRequest& request)> read;
    // Unique in the result: a fresh list's order, and after any other
    // column, so that no row falls between two pages.
    std::string key_column;
    // The columns the query can order by (empty: the description's list
    // columns); a click on any other reads the rest first.
    std::vector<std::string> query_columns = {};
    // Fills the computed cells of the list's rows from `first` on.
    std::function<void(platform::ui::ListModel& list, int first)> complete = {};
    int page_rows = 200;
    // The first row becomes the current one when the first page comes.
    bool first_row_current = false;
};

class QueryWindow : public SalesWindowFrame {
    Q_OBJECT
public:
    QueryWindow(platform::db::Database& db, QueryDescription description, QWidget* parent = nullptr);

    const QueryDescription& description() const { return description_; }

    // The controls are read and set through the frame's accessors by name;
    // a control of the search bar, a page or the footer placed in a hidden
    // area is kept by the window, never shown.
    QTabWidget* tabs(const std::string& name) const;
    platform::ui::ListView* grid_view(const std::string& name) const;
    // The model of a grid (the main list included); a name without a grid
    // gives an empty scratch model.
    platform::ui::ListModel& grid(const std::string& name);
    platform::ui::ListView* main_view() const;
    platform::ui::ListModel& main_list();

    // The criteria of the search bar.
    QueryCriteria criteria() const;
    // The search: the window's own, or the main list from its constants.
    void search();
    // The search as the clerk starts it (the search button, Enter, a pause
    // in the typing): with the busy sign in sight while it reads.
    void search_with_busy_sign();
    // The main list from the description's constants; the rows shown.
    int load_main_list();
    // The grid from a statement (laid out by its designed columns when it
    // has them, else from the records); hidden columns stay hidden.
    int load_grid(const std::string& name, const std::string& statement);
    // The form's tables checked against the schema, once for the window's
    // life (nullopt when missing; nothing is shown).
    std::optional<FormTables> form_tables(const std::string& form, bool with_lines = true);
    // Whether the signed-in user may see cost, profit and margin (the
    // audit right, read once per window); without it every load blanks
    // those columns.
    bool shows_profit();
    // The main list's current row's cell ("" without a current row).
    std::string current(const std::string& column) const;
    // Prints the grid through the print-query window of the library.
    void print_grid(const std::string& name, const std::string& title, const std::string& subtitle);

    // The main list read page by page: the next page when the list is
    // scrolled to its end, the rest before it is printed or exported. A
    // header click sorts the whole result: while rows are unread, through
    // the query by the column (from the first page again; a computed column:
    // the rest read first), else the rows in hand.
    void set_paged_list(PagedList paged);
    // The description's list paged as above: a search reads the first
    // page with the search bar's criteria, and the later pages and header
    // clicks read with those same criteria (whatever the boxes hold by
    // then), `page_rows` at a time; `key_column` is unique in the result.
    void page_description_list(const std::string& key_column, int page_rows);
    // A fresh result's first page, in the key's order; the rows shown (-1
    // when it could not be read).
    int load_first_page();
    // Appends the next page (false when every row is there).
    bool load_next_page();
    // Reads every row not read yet in one statement, with the busy sign.
    void load_every_page();
    bool has_unread_rows() const { return paged_ && more_rows_; }
    // The main list's header click (sorts as described above).
    void sort_main_list(int column);

    // Handlers given after construction (a window class wires its own).
    void on_button(const std::string& name, std::function<void()> handler);
    void on_search(std::function<void()> handler);
    void on_current_row(std::function<void()> handler);
    void on_combo_chosen(const std::string& name, std::function<void()> handler);

protected:
    // Esc closes the window, as it closes the other windows.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* make_control(const ControlSpec& spec, QWidget* parent);
    void build_page(const QueryPage& page, QWidget* widget);
    void keep_hidden_columns(const std::string& name);
    void current_row_changed(int row);
    // Reads a page from `offset` and appends it (or replaces the rows).
    int read_page(long long offset, long long limit, bool replace);

    QueryDescription description_;
    std::map<std::string, platform::ui::ListView*> grids_;
    std::map<std::string, QTabWidget*> tabs_;
    std::map<std::string, std::vector<std::string>> hidden_columns_;
    std::map<std::string, std::optional<FormTables>> form_tables_;
    std::optional<int> weight_places_;   // 重量小数位, read at the first grid load
    std::function<void()> search_;
    std::function<void()> current_row_;
    platform::ui::ListModel scratch_;
    std::optional<bool> shows_profit_;
    std::optional<PagedList> paged_;
    std::vector<std::pair<std::string, bool>> page_order_;
    long long rows_read_ = 0;
    bool more_rows_ = false;
    // The criteria of the paged description list shown, and which search
    // of the list engine found its rows.
    QueryCriteria paged_criteria_;
    int paged_step_ = -1;
    std::unique_ptr<platform::ui::Timer> typing_pause_;
};

} // namespace saleslib
