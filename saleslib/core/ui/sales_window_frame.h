// The frame every window of the sales library is built on: the skinned
// dialog over the window's own connected database component, controls
// bound to columns by their binding numbers, records loaded into them,
// the form lock, a grid row from a panel of bound boxes, and result grids
// that sort by a clicked column header.
//
// Every control is found by its objectName through one set of accessors
// (control_kit.h makes them).
//
// Binding: a data control carries the property "标记" holding its six-digit
// binding number followed by the column name ("401002客户编号"). 401 header
// text boxes, 402 line-panel boxes, 501 drop-down lists, 601 date boxes.
#pragma once

#include "common/datetime.h"
#include "common/documents/posting.h"
#include "platform/ui/skinned_dialog.h"
#include "saleslib/core/ui/control_kit.h"

#include <QDate>

#include <string>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace platform::db { class Database; }
namespace platform::ui {
class ListModel;
class ListView;
} // namespace platform::ui

namespace saleslib {

inline constexpr const char* binding_property = "标记";

// Asked before a window with lines no save has stored is closed.
inline constexpr const char* unsaved_lines_question = "单据中有尚未保存的商品明细，关闭窗口将放弃这些明细。是否关闭？";

class SalesWindowFrame : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    SalesWindowFrame(platform::db::Database& db, const QString& caption, QWidget* parent = nullptr);

    platform::db::Database& database() const { return db_; }
    // The numbers of the document on screen whose save or posting has an
    // unknown outcome (its commit's answer was lost and the look-up could
    // not reach the database): the next save looks them up first. Forgotten
    // when another document comes on screen.
    common::KeptNumbers& kept_numbers() { return kept_numbers_; }

    // A date box that shows nothing stands at this date.
    static inline const QDate no_date{1900, 1, 1};

    // ---- controls by name (nullptr when the window has none of that kind) -----
    QLineEdit* box(ControlName name) const;
    QComboBox* list(ControlName name) const;
    QDateEdit* date(ControlName name) const;
    QCheckBox* check(ControlName name) const;
    QPlainTextEdit* text_area(ControlName name) const;
    QPushButton* button(ControlName name) const;

    // What a box, list or multi-line box shows; a date box as year-month-day
    // ("" when it shows nothing); "" for a name the window lacks.
    std::string text(ControlName name) const;
    // Sets a box's, multi-line box's or list's text (a list takes a word
    // outside its fixed items as it is) or a date box's date from its text.
    void set_text(ControlName name, const std::string& value);
    // The number a box holds (0 when empty or not a number).
    double number(ControlName name) const;
    bool checked(ControlName name) const;
    void set_checked(ControlName name, bool on);
    // The date a date box stands at; a date box set to a date or to nothing.
    common::DateTime date_value(ControlName name) const;
    void set_date(ControlName name, const common::DateTime& value);
    void clear_date(ControlName name);

    // Gives the control its binding tag.
    static void bind(QWidget* control, int number, const std::string& column);
    // The control bound under the number, nullptr when none.
    QWidget* bound_control(int number) const;
    // The column a bound control names: its tag without the given number's text.
    static std::string bound_column(const QWidget* control, int number);

    // Loads the row of `table` with this [ID] into the controls bound under
    // first..last (the column being the tag without the number i + offset):
    // text boxes (a), drop-down lists' text (b), date boxes' date (c). A
    // number without a control, or a column the row lacks, is skipped.
    void read_record_by_id_a(const std::string& table, const std::string& id, int first, int last, int offset = 0);
    void read_record_by_id_b(const std::string& table, const std::string& id, int first, int last, int offset = 0);
    void read_record_by_id_c(const std::string& table, const std::string& id, int first, int last, int offset = 0);

    // A locked document disables control 1 (and 2 and 3) and shows the
    // notice; otherwise controls 2 and 3 are enabled and control 1 keeps
    // its state.
    void check_document_locked(const std::string& form_name, const std::string& document_number, QWidget* control1,
                               QWidget* control2 = nullptr, QWidget* control3 = nullptr);

    // Appends a grid row (titled with the new row count) from the controls
    // bound under first..last, each into the column titled as its bound
    // column (a control that names no column is skipped); columns are fitted
    // but never narrowed and hidden ones stay hidden; the controls are
    // emptied unless `keep`. The new row becomes current.
    void append_row_from_controls(platform::ui::ListModel& grid, int first, int last, bool keep = false);

    // The window's main list: it fills the background panel as the window
    // is laid out. Clicking a header sorts by that column with its kind.
    void setMainList(platform::ui::ListView* view, bool sort_on_header_click = true);
    platform::ui::ListView* mainList() const { return main_list_; }
    // Any other result grid that sorts on a header click.
    static void sortOnHeaderClick(platform::ui::ListView* view);

protected:
    void skinLaidOut(const platform::ui::SkinGeometry& geometry) override;
    // Esc closes the window as its own close does (reject: a window that
    // asks first, or that ends only through its buttons, says so there).
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Target { text, list, date };
    void read_record(Target target, const std::string& table, const std::string& id, int first, int last, int offset);

    platform::db::Database& db_;
    platform::ui::ListView* main_list_ = nullptr;
    common::KeptNumbers kept_numbers_;
};

} // namespace saleslib
