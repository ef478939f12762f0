#include "platform/maker/picker_dialog.h"

#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>

#include <utility>

namespace platform::maker {

namespace {

using platform::ui::ListColumn;
using platform::ui::ListModel;

platform::ui::SkinGeometry window_skin() {
    return platform::ui::layout_skin(PickerDialog::design_width, PickerDialog::design_height,
                                     platform::ui::standard_skin_design());
}

constexpr int column_width = 110;
constexpr int widest_column = 260;

} // namespace

PickerDialog::PickerDialog(const QString& title, PickerList rows, Search search, const QString& initial_search,
                           QWidget* parent)
    : SkinnedDialog(parent, window_skin()), search_(std::move(search)) {
    setTitle(title);
    resize(design_width, design_height);
    QWidget* panel = background();

    auto* label = new QLabel(QStringLiteral("查找："), panel);
    label->setObjectName(QStringLiteral("查找标签"));
    label->setGeometry(8, 8, 44, 22);

    查找框 = new QLineEdit(initial_search, panel);
    查找框->setObjectName(QStringLiteral("查找框"));
    查找框->installEventFilter(this);

    列表框 = new platform::ui::ListView(panel);
    列表框->setObjectName(QStringLiteral("列表框"));
    connect(列表框, &platform::ui::ListView::rowActivated, this, [this](int) { choose(); });
    列表框->installEventFilter(this);

    确定按钮 = new platform::ui::PictureButton(QStringLiteral("确定[Enter]"), panel);
    确定按钮->setObjectName(QStringLiteral("确定按钮"));
    确定按钮->setFocusPolicy(Qt::NoFocus);
    connect(确定按钮, &platform::ui::PictureButton::clicked, this, [this] { choose(); });

    取消按钮 = new platform::ui::PictureButton(QStringLiteral("取消[Esc]"), panel);
    取消按钮->setObjectName(QStringLiteral("取消按钮"));
    取消按钮->setFocusPolicy(Qt::NoFocus);
    connect(取消按钮, &platform::ui::PictureButton::clicked, this, [this] { cancel(); });

    lay_out_controls();
    showRows(rows);
    layoutSkin();
    platform::ui::centre_on_screen(this);
    if (列表框->list().row_count() > 0) 列表框->setFocus();
    else 查找框->setFocus();
}

void PickerDialog::showRows(const PickerList& rows) {
    rows_ = rows;
    ListModel& list = 列表框->list();
    {
        ListModel::Batch batch(list);
        list.clear();
        ListColumn marker;
        marker.title = "*";
        marker.width = 30;
        list.add_column(marker);
        for (const std::string& title : rows_.columns) {
            ListColumn column;
            column.title = title;
            column.width = column_width;
            list.add_column(column);
        }
        for (std::size_t i = 0; i < rows_.rows.size(); ++i) {
            const int row = list.add_row(std::to_string(i + 1));
            const std::vector<std::string>& cells = rows_.rows[i].cells;
            for (std::size_t c = 0; c < cells.size(); ++c) list.set_cell(row, static_cast<int>(c) + 1, cells[c]);
        }
        // Each column as wide as its title and its longest cell (a whole
        // document number), narrower than the fixed width where it can be,
        // so the last columns (a stock line's 数量 and 分仓) stay in view.
        const QFontMetrics metrics(列表框->font());
        for (int column = 1; column < list.column_count(); ++column) {
            const int title = metrics.horizontalAdvance(QString::fromStdString(list.column_title(column))) + 16;
            list.set_column_width(column, std::min(std::max(title, list.content_width(column)), widest_column));
        }
    }
    int start = rows_.current >= 0 && rows_.current < list.row_count() ? rows_.current : 0;
    // A row that cannot be taken is never the one Enter would take.
    if (start < list.row_count() && !rows_.rows[static_cast<std::size_t>(start)].takeable)
        start = first_takeable_row(rows_);
    list.set_current_row(list.row_count() > 0 ? start : -1);
    widen_to_columns();
}

void PickerDialog::lay_out_controls() {
    // Laid out as designed; a window widened for its columns gives the room
    // to the search box and the list, and keeps the buttons at the right.
    if (!查找框 || !列表框 || !确定按钮 || !取消按钮) return;
    const int inner_width = width() - 16;
    查找框->setGeometry(54, 8, inner_width - 54, 22);
    列表框->setGeometry(8, 36, inner_width - 8, design_height - 36 - 84);
    确定按钮->setGeometry(inner_width - 220, design_height - 74, 106, 24);
    取消按钮->setGeometry(inner_width - 106, design_height - 74, 106, 24);
}

void PickerDialog::skinLaidOut(const platform::ui::SkinGeometry&) { lay_out_controls(); }

void PickerDialog::widen_to_columns() {
    // Every column in sight, the last ones (a stock line's 数量 and 分仓)
    // above all: the window grows by what the columns need beyond the list,
    // never beyond the screen, never narrower than designed.
    const ListModel& list = 列表框->list();
    int columns = 0;
    for (int column = 0; column < list.column_count(); ++column) columns += list.column_width(column);
    const int room = 列表框->width() - 2 * 列表框->frameWidth() -
                     列表框->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, 列表框);
    int wanted = std::max(static_cast<int>(design_width), width() + columns - room);
    if (const QScreen* screen = this->screen()) wanted = std::min(wanted, screen->availableGeometry().width());
    if (wanted != width()) resize(std::max(wanted, static_cast<int>(design_width)), height());
}

void PickerDialog::search() {
    if (search_) showRows(search_(查找框->text().toStdString()));
    if (列表框->list().row_count() > 0) 列表框->setFocus();
}

void PickerDialog::choose() {
    const int row = 列表框->list().current_row();
    if (row < 0 || row >= static_cast<int>(rows_.rows.size())) return;
    // A row with nothing to take stays in view, and the picker open, saying why.
    const PickerRow& chosen = rows_.rows[static_cast<std::size_t>(row)];
    if (!chosen.takeable) {
        if (!chosen.refusal.empty())
            platform::ui::prompter().message(chosen.refusal, "提示", platform::ui::MessageIcon::Warning, true);
        return;
    }
    reply_ = rows_.rows[static_cast<std::size_t>(row)].reply;
    accept();
}

void PickerDialog::cancel() {
    reply_.clear();
    reject();
}

void PickerDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

bool PickerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == 列表框 && event->type() == QEvent::KeyPress) {
        // A barcode scanned while the list has the focus arrives as
        // characters and an Enter. The characters are kept (not a jump in
        // the list) and the Enter that ends them chooses nothing: the row is
        // the cashier's to choose, the code goes back to the caller.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
            // A new scan takes the place of an earlier one: the goods box
            // holds one code.
            if (!scanning_) typed_ahead_.clear();
            scanning_ = true;
            typed_ahead_ += text.toStdString();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && scanning_) {
            scanning_ = false;
            return true;
        }
    }
    if (watched == 查找框 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            // What was typed leaves one row: Enter takes it.
            if (列表框->list().row_count() == 1) {
                列表框->list().set_current_row(0);
                choose();
            }
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

std::string ask_picker(const QString& title, const PickerList& rows, const PickerDialog::Search& search,
                       const std::string& initial_search, bool may_answer_at_once) {
    if (may_answer_at_once) {
        if (std::optional<std::string> answer = answer_without_asking(rows)) return *answer;
    }
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    PickerDialog dialog(title, rows, search, QString::fromStdString(initial_search), owner);
    platform::ui::show_modal(dialog);
    platform::ui::keep_typed_ahead(dialog.typedAhead());
    return dialog.reply();
}

} // namespace platform::maker
