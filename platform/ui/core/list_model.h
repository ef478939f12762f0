// What a report-style list control or a grid control holds, without a
// display: columns, rows, the tag, the current row and the font. Routines
// that fill or read a list work on a ListModel; a Qt view (ListView) follows
// it through the observer interface below.
//
// Column 0 is the row-title column (the "*" marker column of a loaded grid):
// a row's title is its cell in column 0. Columns are addressed by index
// (from 0) or by title (the first column with that title). A width of 0
// hides a column, and a blanked column shows blank: either keeps its cells.
//
// Reading outside the model gives an empty text (or 0, -1); writing outside
// it does nothing. So a routine that runs past the rows never reads an
// invalid row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

enum class Alignment { Left, Right, Centre };

// The data kind that marks a numeric column (the mark by which the grid
// loader shows an empty cell as 0 and the record editor takes numbers only).
inline constexpr int numeric_kind = 2;

struct ListColumn {
    std::string title;
    Alignment alignment = Alignment::Left;
    int width = 100;       // pixels; 0 = hidden
    int kind = 0;          // data kind; numeric_kind marks a numeric column
    // Hidden from this user: the view shows the column blank, the model
    // keeps its cells (a save writes back what was stored).
    bool blanked = false;

    bool numeric() const { return kind == numeric_kind; }
};

struct ListRow {
    std::vector<std::string> cells;   // one per column; cells[0] is the row title
    int picture = -1;                 // index into the view's picture set, -1 none
    std::int64_t item = 0;            // item number (the record's [ID])
};

// Told about every change, after it happened; the "about to" calls come
// before a change of the row or column structure so a view can prepare.
class ListObserver {
public:
    virtual ~ListObserver() = default;
    virtual void rows_about_to_be_inserted(int first, int last) {}
    virtual void rows_inserted(int first, int last) {}
    virtual void rows_about_to_be_removed(int first, int last) {}
    virtual void rows_removed(int first, int last) {}
    virtual void columns_about_to_be_inserted(int first, int last) {}
    virtual void columns_inserted(int first, int last) {}
    virtual void columns_about_to_be_removed(int first, int last) {}
    virtual void columns_removed(int first, int last) {}
    // Anything may have changed (clear, replace_rows, the end of a batch).
    virtual void about_to_reset() {}
    virtual void reset_done() {}
    virtual void cell_changed(int row, int column) {}
    // Picture or item number of a row.
    virtual void row_changed(int row) {}
    // Title, alignment, width or kind of a column.
    virtual void column_changed(int column) {}
    virtual void current_row_changed(int row) {}
    // Font, visibility or tag.
    virtual void appearance_changed() {}
    // The model is being destroyed; drop every reference to it.
    virtual void model_destroyed() {}
};

class ListModel {
public:
    // Width in pixels of a text in the list's font. The view installs one
    // measured with its font metrics; without a view the estimate is used.
    using TextMeasure = std::function<int(const std::string& text)>;

    ListModel();
    ~ListModel();
    // Copies the data, not the observers or the installed text measure.
    ListModel(const ListModel& other);
    ListModel& operator=(const ListModel& other);

    // --- columns
    int column_count() const { return static_cast<int>(columns_.size()); }
    const std::vector<ListColumn>& columns() const { return columns_; }
    int add_column(const ListColumn& column);                  // -> its index
    void insert_column(int position, const ListColumn& column); // position clamped to 0..count
    void remove_column(int column);
    // First column with this title, -1 when none.
    int column_index(const std::string& title) const;

    std::string column_title(int column) const;
    void set_column_title(int column, const std::string& title);
    Alignment column_alignment(int column) const;
    void set_column_alignment(int column, Alignment alignment);
    int column_width(int column) const;                        // 0 outside
    void set_column_width(int column, int width);              // a negative width is 0
    bool column_blanked(int column) const;
    void set_column_blanked(int column, bool blanked);
    int column_kind(int column) const;
    void set_column_kind(int column, int kind);
    bool column_numeric(int column) const { return column_kind(column) == numeric_kind; }

    // Sets the column's width to what its cells need (measured with the
    // text measure, plus padding, plus the picture in column 0); the title
    // does not count. A hidden column is fitted too: callers that keep
    // width 0 check the width first.
    void fit_column_to_contents(int column);
    int content_width(int column) const;

    // --- rows
    int row_count() const { return static_cast<int>(rows_.size()); }
    const std::vector<ListRow>& rows() const { return rows_; }
    int add_row(const std::string& title = {}, int picture = -1);          // -> its index
    void insert_row(int position, const std::string& title = {}, int picture = -1);
    void remove_row(int row);
    void clear_rows();
    // Columns and rows; the tag, font and visibility stay.
    void clear();
    // Replaces every row (cells padded or cut to the column count); the
    // current row becomes -1.
    void replace_rows(std::vector<ListRow> rows);
    // Adds the rows after the last (cells padded or cut to the column
    // count), told as one insertion: a long list grows by a page without a
    // notice per cell; the current row stays.
    void append_rows(std::vector<ListRow> rows);

    std::string row_title(int row) const { return cell(row, 0); }
    void set_row_title(int row, const std::string& title) { set_cell(row, 0, title); }
    int picture(int row) const;
    void set_picture(int row, int picture);
    std::int64_t item(int row) const;
    void set_item(int row, std::int64_t item);

    std::string cell(int row, int column) const;
    std::string cell(int row, const std::string& column_title) const;
    void set_cell(int row, int column, const std::string& text);
    void set_cell(int row, const std::string& column_title, const std::string& text);

    // --- current row: -1 none; a row outside the model makes it -1.
    int current_row() const { return current_row_; }
    void set_current_row(int row);

    // --- the control's own properties
    const std::string& tag() const { return tag_; }
    void set_tag(const std::string& tag);
    bool visible() const { return visible_; }
    void set_visible(bool visible);
    const std::string& font_name() const { return font_name_; }   // empty: the view's own font
    int font_size() const { return font_size_; }                   // points; 0: the view's own
    void set_font(const std::string& name, int size);

    // --- text measure
    void set_text_measure(TextMeasure measure);   // empty: the estimate
    int text_width(const std::string& text) const;
    // Display-free estimate: 7 px per ASCII character, 12 per other character.
    static int estimated_text_width(const std::string& text);

    // --- observers (not owned; an observer removes itself before it ends)
    void add_observer(ListObserver* observer);
    void remove_observer(ListObserver* observer);

    // While a Batch lives, observers hear nothing; when the outermost one
    // ends they get one reset. For filling many cells at once.
    class Batch {
    public:
        explicit Batch(ListModel& model);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    private:
        ListModel& model_;
    };

private:
    bool valid_row(int row) const { return row >= 0 && row < row_count(); }
    bool valid_column(int column) const { return column >= 0 && column < column_count(); }
    template <typename F> void notify(F&& call);
    void copy_data(const ListModel& other);

    std::vector<ListColumn> columns_;
    std::vector<ListRow> rows_;
    int current_row_ = -1;
    std::string tag_;
    bool visible_ = true;
    std::string font_name_;
    int font_size_ = 0;
    TextMeasure measure_;
    std::vector<ListObserver*> observers_;
    int batch_depth_ = 0;
};

} // namespace platform::ui
