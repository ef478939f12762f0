/*
 * The main till window builds its controls by objectName at the design geometry and mirrors a
 * SaleScreen held in screen_. showScreen pushes the screen's texts into the controls, readBoxes
 * pulls the typed texts back, and the sale routines work on screen_ and database_ in between. The
 * constructor builds the controls and binds keys, buttons and menu items. create() then connects
 * the database, starts a sale, loads the settings, starts the timers and lays the window out.
 * Resizing and opening or closing the button panel rerun the layout through TillWindowGeometry.
 * Keys from the bound controls pass through eventFilter to keyDown.
 */
#include "till/main_window/ui/main_till_window.h"

#include "common/connection.h"
#include "common/login.h"
#include "common/program.h"
#include "common/session.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/ui/core/timer.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/widget_parts.h"
#include "till/checkout/line_edits.h"
#include "till/checkout/members.h"
#include "till/checkout/ui/drawing_board.h"
#include "till/checkout/ui/main_window_look.h"
#include "till/checkout/ui/payment_info_popup.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <climits>
#include <cstdlib>
#include <random>
#include <utility>

namespace till {

namespace {

using platform::ui::ListView;
using platform::ui::PictureButton;

// These convert between the layout's Rect and Qt's geometry.
QRect qrect(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }
Rect rect_of(const QWidget* widget) {
    const QRect g = widget->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

// The widget is created with a parent, so Qt deletes it along with the window.
template <typename T> T* named(QWidget* parent, const char* name, const QRect& geometry) {
    T* widget = new T(parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(geometry);
    return widget;
}

// Auto fill makes the palette's Window colour show, which applyWindowColour relies on.
QFrame* frame(QWidget* parent, const char* name, const QRect& geometry, QFrame::Shape shape = QFrame::NoFrame) {
    QFrame* made = named<QFrame>(parent, name, geometry);
    made->setFrameShape(shape);
    made->setFrameShadow(QFrame::Sunken);
    made->setAutoFillBackground(true);
    return made;
}

QLabel* label(QWidget* parent, const char* name, const QRect& geometry, const QString& text = {},
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    QLabel* made = named<QLabel>(parent, name, geometry);
    made->setText(text);
    made->setAlignment(alignment);
    made->setAutoFillBackground(true);
    return made;
}

// A caption in front of a box; captions have no name of their own.
QLabel* caption(QWidget* parent, const QRect& geometry, const QString& text) {
    // Captions have no objectName, so no findChild by name reaches them. findChildren<QLabel*> in
    // applyWindowColour still colours them.
    QLabel* made = new QLabel(text, parent);
    made->setGeometry(geometry);
    made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    made->setAutoFillBackground(true);
    return made;
}

PictureButton* button(QWidget* parent, int number, const QRect& geometry) {
    const std::string name = "图形按钮" + std::to_string(number);
    PictureButton* made = new PictureButton(parent);
    made->setObjectName(QString::fromStdString(name));
    made->setGeometry(geometry);
    // With NoFocus, a click on a picture button leaves the keyboard focus in the box the cashier
    // is typing in.
    made->setFocusPolicy(Qt::NoFocus);
    return made;
}

ListView* list(QWidget* parent, const char* name, const QRect& geometry, platform::ui::ListModel& model) {
    ListView* view = new ListView(parent, ListView::Look::Report);
    view->setObjectName(QString::fromUtf8(name));
    view->setGeometry(geometry);
    view->setListModel(&model);
    return view;
}

QFont sized(const QFont& base, int points, bool bold = false) {
    QFont font = base;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

void set_background(QWidget* widget, const QColor& colour, const QColor& text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A total too wide for its label at the designed size is drawn smaller, so
// that it shows whole, never cut.
void fit_text(QLabel* shown) {
    // The first call stores the designed font as a property. Each later call starts from that
    // font, so a total that gets shorter grows back.
    QVariant designed = shown->property("designedFont");
    if (!designed.isValid()) {
        shown->setProperty("designedFont", shown->font());
        designed = shown->property("designedFont");
    }
    QFont font = designed.value<QFont>();
    const int room = shown->contentsRect().width() - 2;
    // The font shrinks one point at a time and stops at 6 points. A 28-point total that does not
    // fit tries 27, then 26, and so on.
    while (font.pointSize() > 6 && QFontMetrics(font).horizontalAdvance(shown->text()) > room)
        font.setPointSize(font.pointSize() - 1);
    // The font is set only when it changed.
    if (font != shown->font()) shown->setFont(font);
}

// The logo of the title strip: a till drawn in the window's text colour.
class LogoBox : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // The pen uses the WindowText colour, so the logo follows the colour set by applyWindowColour.
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::WindowText);
        painter.setPen(QPen(ink, 2));
        const QRectF r = QRectF(rect()).adjusted(6, 8, -6, -6);
        painter.drawRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.35, r.width(), r.height() * 0.65), 3, 3);
        painter.drawRect(QRectF(r.left() + r.width() * 0.2, r.top(), r.width() * 0.6, r.height() * 0.3));
        painter.drawLine(QPointF(r.left() + 4, r.bottom() - 5), QPointF(r.right() - 4, r.bottom() - 5));
    }
};

} // namespace

// This is the key-help text from the layout's table, shown in the read-only box 标签3.
const char* const MainTillWindow::key_help_text = key_help_box_text;

// buildControls must come before bindCommands, which looks the controls up by name. The timers get
// their handlers here but start only in create().
MainTillWindow::MainTillWindow(QWidget* parent)
    : QWidget(parent), 时钟1_(platform::ui::make_timer()), 时钟2_(platform::ui::make_timer()) {
    setObjectName(QStringLiteral("销售前台"));
    resize(till_window_design_width, till_window_design_height);
    buildControls();
    bindCommands();
    时钟1_->set_handler([this] { onClockTick(); });
    时钟2_->set_handler([this] { onSessionHeartbeat(); });
    applyWindowColour(screen_.inface);
    paintKeyHelp(screen_.inface, true);
    showScreen();
}

// The connection is withdrawn only when create() published one.
MainTillWindow::~MainTillWindow() {
    时钟1_->stop();
    时钟2_->stop();
    if (!connection_handle_.empty()) platform::db::withdraw_connection(connection_handle_);
}

// Every control is placed at the design size. create() lays them out afresh once the window is
// maximised.
void MainTillWindow::buildControls() {
    const TillWindowGeometry g = till_window_design();
    const QFont base = font();

    // ---- title strip, separator, sale-state strip
    QFrame* title = frame(this, "超市名称外形框1", qrect(g.超市名称外形框1));
    LogoBox* logo = new LogoBox(title);
    logo->setObjectName(QStringLiteral("图片框1"));
    logo->setGeometry(4, 4, 36, 36);
    logo->setAutoFillBackground(true);
    logo->setCursor(Qt::PointingHandCursor);
    // The logo is kept so that eventFilter can recognise clicks on it.
    图片框1_ = logo;
    label(title, "超市名称标签1", qrect(g.超市名称标签1))->setFont(sized(base, 18, true));
    frame(this, "名称分隔外形框1", qrect(g.名称分隔外形框1), QFrame::HLine);

    QFrame* state = frame(this, "销售单况外形框1", qrect(g.销售单况外形框1));
    QFrame* inner = frame(state, "销售单况外形框2", qrect(g.销售单况外形框2), QFrame::StyledPanel);
    caption(inner, {8, 5, 44, 18}, QStringLiteral("单号："));
    label(inner, "单据编号", {52, 5, 180, 18});
    caption(inner, {240, 5, 56, 18}, QStringLiteral("收银员："));
    label(inner, "操作员", {296, 5, 140, 18});
    label(inner, "销售单况标签3", qrect(g.销售单况标签3), QStringLiteral("时间："), Qt::AlignRight | Qt::AlignVCenter);
    label(inner, "销售日期", qrect(g.销售日期));
    label(inner, "销售时间", qrect(g.销售时间));

    // ---- the sale grid under its painted header
    超级框表头_ = named<DrawingBoard>(this, "超级框表头", qrect(g.超级框表头));
    超级框表头_->setFont(sized(base, 10, true));
    销售商品列表框1_ = list(this, "销售商品列表框1", qrect(g.销售商品列表框1), screen_.销售商品列表框1);
    销售商品列表框1_->horizontalHeader()->hide();
    销售商品列表框1_->setFont(sized(base, 9));
    销售商品列表框1_->setFrameShape(QFrame::NoFrame);

    label(this, "销售会员返现", qrect(g.销售会员返现));

    // ---- object-data panel: warehouse, clerk, guide and customer
    QFrame* objects = frame(this, "对象资料外形框", qrect(g.对象资料外形框), QFrame::StyledPanel);
    // The object panel starts hidden; showObjectBox and toggleObjectPanel show it.
    objects->hide();
    caption(objects, {4, 6, 78, 22}, QStringLiteral("分仓[F10]："));
    platform::ui::make_box(objects, "分仓", {82, 6, 170, 22});
    button(objects, 16, {254, 6, 22, 22});
    caption(objects, {280, 6, 84, 22}, QStringLiteral("营业员[F7]："));
    platform::ui::make_box(objects, "营业员", {364, 6, 160, 22});
    button(objects, 17, {526, 6, 22, 22});
    caption(objects, {4, 34, 78, 22}, QStringLiteral("导购[F11]："));
    platform::ui::make_box(objects, "业务员", {82, 34, 170, 22});
    button(objects, 14, {254, 34, 22, 22});
    caption(objects, {280, 34, 84, 22}, QStringLiteral("客户[F12]："));
    platform::ui::make_box(objects, "客户名称", {364, 34, 160, 22});
    button(objects, 15, {526, 34, 22, 22});
    // The number box lies hidden under the name box. It is still in bound_boxes, so its text is
    // shown and read back.
    platform::ui::make_box(objects, "客户编号", {364, 34, 160, 22})->hide();

    // ---- totals panel
    QFrame* totals = frame(this, "销售合计外形框2", qrect(g.销售合计外形框2), QFrame::StyledPanel);
    // Five labels, 22 px apart, show the previous sale.
    for (int i = 0; i < 5; ++i) {
        const std::string name = "上一单据标签" + std::to_string(i + 1);
        label(totals, name.c_str(), {8, 6 + 22 * i, 190, 18});
    }
    // The member panel covers the previous-sale labels; showScreen shows it when
    // member_panel_visible is set.
    QFrame* member = frame(totals, "会员信息外形框", {4, 4, 196, 120}, QFrame::StyledPanel);
    member->hide();
    for (int i = 0; i < 6; ++i) {
        const std::string name = "前台会员标签" + std::to_string(i + 1);
        label(member, name.c_str(), {6, 2 + 19 * i, 184, 18});
    }
    list(totals, "销售商品列表框2", qrect(g.销售商品列表框2), screen_.销售商品列表框2);
    list(totals, "赠品列表框1", qrect(g.赠品列表框1), screen_.赠品列表框1);
    list(totals, "赠品领取列表框1", qrect(g.赠品领取列表框1), screen_.赠品领取列表框1);

    QFrame* total_amount = frame(totals, "销售合计图片框1", qrect(g.销售合计图片框1), QFrame::StyledPanel);
    caption(total_amount, {6, 4, 70, 20}, QStringLiteral("合计金额："))->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label(total_amount, "合计金额", {80, 2, 212, 58}, {}, Qt::AlignRight | Qt::AlignVCenter)
        ->setFont(sized(base, 28, true));
    QFrame* total_count = frame(totals, "销售合计图片框2", qrect(g.销售合计图片框2), QFrame::StyledPanel);
    caption(total_count, {6, 8, 70, 18}, QStringLiteral("合计数量："));
    label(total_count, "合计数量", {78, 8, 70, 18});
    label(total_count, "销售折扣金额", {150, 8, 144, 18}, {}, Qt::AlignRight | Qt::AlignVCenter);
    label(totals, "操作提示标签1", qrect(g.操作提示标签1), {}, Qt::AlignRight | Qt::AlignVCenter)
        ->setContentsMargins(0, 0, 6, 0);

    // ---- input panel
    QFrame* input = frame(this, "销售输入外形框3", qrect(g.销售输入外形框3), QFrame::StyledPanel);
    caption(input, {4, 8, 82, 26}, QStringLiteral("商品[F9]："));
    platform::ui::make_box(input, "商品编码", {86, 8, 220, 26})->setFont(sized(base, 13));
    caption(input, {310, 8, 66, 26}, QStringLiteral("数量[*]："));
    platform::ui::make_box(input, "商品数量", {376, 8, 70, 26})->setFont(sized(base, 13));
    caption(input, {450, 8, 48, 26}, QStringLiteral("金额："));
    label(input, "商品金额", {498, 8, 140, 26})->setFont(sized(base, 14, true));
    caption(input, {4, 36, 82, 24}, QStringLiteral("会员[F2]："));
    platform::ui::make_box(input, "会员名称", {86, 36, 220, 24});
    platform::ui::make_box(input, "会员编号", {86, 36, 220, 24})->hide();
    // The box ends 8 px before 输入底板外形框1: 759 - 8 - 314 = 437 wide at design.
    QLineEdit* key_help = platform::ui::make_box(input, "标签3", {314, 36, g.输入底板外形框1.x - 8 - 314, 24});
    key_help->setReadOnly(true);
    key_help->setFrame(false);
    key_help->setText(QString::fromUtf8(key_help_text));
    // Cursor position 0 keeps the start of the long help text in view.
    key_help->setCursorPosition(0);
    frame(input, "输入底板外形框1", qrect(g.输入底板外形框1), QFrame::StyledPanel);
    button(input, 1, qrect(g.图形按钮1));
    button(input, 18, qrect(g.图形按钮18));

    // ---- button panel (closed at creation)
    QFrame* buttons = frame(this, "帮助信息外形框", qrect(g.帮助信息外形框));
    // Buttons 2 to 13 go in two rows of six, 127 px apart: button 2 at (8, 5), button 8 at (8,
    // 29).
    for (int i = 0; i < 12; ++i) button(buttons, i + 2, {8 + 127 * (i % 6), i < 6 ? 5 : 29, 125, 22});

    // ---- status bar with its painted board
    状态条1_ = named<StatusBar>(this, "状态条1", qrect(g.状态条1));
    // The bar starts with the design's parts (6 and 794).
    状态条1_->setPartCount(static_cast<int>(g.status_part_widths.size()));
    for (int i = 0; i < 状态条1_->partCount(); ++i)
        状态条1_->setPartWidth(i, g.status_part_widths[static_cast<std::size_t>(i)]);
    状态条画板_ = named<DrawingBoard>(this, "状态条画板", qrect(g.状态条画板));

    // ---- what is never seen
    临时绘制画板_ = named<DrawingBoard>(this, "临时绘制画板", {0, 0, 33, 22});
    临时绘制画板_->hide();
    销售日期框1_ = named<QDateEdit>(this, "销售日期框1", {0, 0, 100, 22});
    销售日期框1_->hide();
    // These grids are never shown. They exist as named children bound to the screen's receivable
    // and payable models.
    for (auto [name, model] : {std::pair{"应收框", &screen_.应收框}, std::pair{"实收框", &screen_.实收框},
                               std::pair{"应付框", &screen_.应付框}, std::pair{"实付框", &screen_.实付框}}) {
        ListView* grid = list(this, name, {0, 0, 300, 100}, *model);
        grid->setLook(ListView::Look::Grid);
        grid->hide();
    }

    系统功能_ = new QMenu(this);
    系统功能_->setObjectName(QStringLiteral("系统功能"));
    for (const auto& [name, shortcut] : system_menu_items) {
        // An empty name becomes a separator.
        if (*name == '\0') {
            系统功能_->addSeparator();
            continue;
        }
        QString text = QString::fromUtf8(name);
        if (*shortcut != '\0') text += QLatin1Char('\t') + QString::fromUtf8(shortcut);
        QAction* item = 系统功能_->addAction(text);
        item->setObjectName(QString::fromUtf8(name));
    }
}

void MainTillWindow::create() {
    // connection_failed is called when the connect fails. The schema check runs next.
    if (!common::connect_database(database_)) common::connection_failed();
    // Nothing is posted into tables of another version than the program's.
    common::refuse_other_schema(database_);

    connection_handle_ = platform::db::publish_connection(database_);
    // The published handle is text: "123" parses as 123, and values above INT_MAX are clamped to
    // INT_MAX.
    const long handle = std::strtol(connection_handle_.c_str(), nullptr, 10);
    common::main_connection_address() = handle > INT_MAX ? INT_MAX : static_cast<int>(handle);

    QWidget* panel = findChild<QWidget*>(QStringLiteral("帮助信息外形框"));
    // The button panel is closed before the window is maximised, so the first layout starts with
    // it closed.
    panel->resize(panel->width(), 0);
    showMaximized();

    start_new_sale(screen_, database_);
    showScreen();
    // The texts are shown before the startup settings are loaded.
    load_startup_settings(screen_, database_);

    // This applies screen_.inface as it stands once the settings are in. The header repaint is
    // left to layoutTillWindow below.
    applyWindowColour(screen_.inface);
    paintKeyHelp(screen_.inface, false);
    时钟2_->start(common::session_heartbeat_interval_ms);
    时钟1_->start(clock_interval_ms);
    // An immediate tick shows the clock without waiting a full interval.
    onClockTick();
    created_ = true;

    showScreen();
    // The final layout also repaints the grid header and returns the focus to 商品编码.
    layoutTillWindow();
}

void MainTillWindow::showScreen() {
    for (const BoundText& bound : bound_boxes) {
        QLineEdit* edit = findChild<QLineEdit*>(QString::fromUtf8(bound.name));
        const QString text = QString::fromStdString(screen_.*bound.text);
        // Setting the text only when it differs keeps the cursor and undo history of a box whose
        // text did not change.
        if (edit->text() != text) edit->setText(text);
    }
    for (const BoundText& bound : bound_labels)
        findChild<QLabel*>(QString::fromUtf8(bound.name))->setText(QString::fromStdString(screen_.*bound.text));
    // The totals are fitted after their new texts are set.
    for (const char* total : fitted_totals) fit_text(findChild<QLabel*>(QString::fromUtf8(total)));
    setWindowTitle(QString::fromStdString(screen_.caption));
    findChild<QWidget*>(QStringLiteral("会员信息外形框"))->setVisible(screen_.member_panel_visible);
    const common::DateTime& date = screen_.销售日期框1;
    // The screen's date parts become the hidden date box's QDate.
    销售日期框1_->setDate(QDate(date.year, date.month, date.day));
    focusControl(screen_.focus);
}

void MainTillWindow::readBoxes() {
    for (const BoundText& bound : bound_boxes)
        screen_.*bound.text = findChild<QLineEdit*>(QString::fromUtf8(bound.name))->text().toStdString();
}

void MainTillWindow::focusControl(const std::string& name) {
    // An empty name leaves the focus where it is, and a name with no control is ignored.
    if (name.empty()) return;
    if (QWidget* target = findChild<QWidget*>(QString::fromStdString(name))) target->setFocus(Qt::OtherFocusReason);
}

TillWindowGeometry MainTillWindow::currentGeometry() const {
    TillWindowGeometry g;
    g.width = width();
    g.height = height();
    // Each placed control must exist, because its geometry is read without a check.
    for (const PlacedControl& placed : placed_controls)
        g.*placed.rect = rect_of(findChild<QWidget*>(QString::fromUtf8(placed.name)));
    for (int i = 0; i < 状态条1_->partCount(); ++i) g.status_part_widths.push_back(状态条1_->partWidth(i));
    return g;
}

void MainTillWindow::applyGeometry(const TillWindowGeometry& g) {
    for (const PlacedControl& placed : placed_controls) {
        QWidget* widget = findChild<QWidget*>(QString::fromUtf8(placed.name));
        const QRect wanted = qrect(g.*placed.rect);
        // Only controls whose rectangle changed are moved.
        if (widget->geometry() != wanted) widget->setGeometry(wanted);
    }
    // Widths are copied only up to the smaller of the two part counts.
    for (int i = 0; i < 状态条1_->partCount() && i < static_cast<int>(g.status_part_widths.size()); ++i)
        状态条1_->setPartWidth(i, g.status_part_widths[static_cast<std::size_t>(i)]);
}

void MainTillWindow::layoutTillWindow() {
    // This guard stops a nested call while a layout is under way.
    if (laying_out_) return;
    laying_out_ = true;
    TillWindowGeometry g = currentGeometry();
    layout_till_window(g, width(), height());
    applyGeometry(g);
    // The column shares and the painted header follow the new grid width, so they must come after
    // applyGeometry.
    apply_column_shares(screen_, g.销售商品列表框1.width);
    paint_list_header(*超级框表头_, screen_.销售商品列表框1);
    paint_status_bar(*状态条画板_, *状态条1_);
    laying_out_ = false;
    // Every layout, a resize included, returns the focus to the goods box.
    focusControl("商品编码");
}

void MainTillWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTillWindow();
}

void MainTillWindow::closeEvent(QCloseEvent* event) {
    时钟1_->stop();
    // The timers stop before the close, so no tick runs on a window being closed. WA_DeleteOnClose
    // then deletes it.
    时钟2_->stop();
    QWidget::closeEvent(event);
}

void MainTillWindow::applyWindowColour(int rgb) {
    // The colour is stored in screen_.inface first, so later repaints use the same value.
    screen_.inface = rgb;
    const QColor colour = windows_colour(rgb);
    const QColor text = text_colour_on(colour);

    set_background(this, colour, text);
    for (const char* name : coloured_frames) set_background(findChild<QWidget*>(QString::fromUtf8(name)), colour, text);
    set_background(状态条1_, colour, text);
    for (DrawingBoard* board : {超级框表头_, 状态条画板_}) {
        board->setBackground(colour);
        board->setBrushColour(colour);
        board->setTextColour(text);
    }
    // This reaches every label, unnamed captions included.
    for (QLabel* shown : findChildren<QLabel*>()) set_background(shown, colour, text);
    for (const char* name : coloured_boxes) {
        QWidget* edit = findChild<QWidget*>(QString::fromUtf8(name));
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Text, text);
        edit->setPalette(palette);
    }
    for (const char* name : coloured_lists) {
        QWidget* view = findChild<QWidget*>(QString::fromUtf8(name));
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::AlternateBase, colour);
        palette.setColor(QPalette::Window, colour);
        palette.setColor(QPalette::Text, text);
        view->setPalette(palette);
    }
    // The entry boxes keep their own colours whatever the window has.
    for (const char* name : plain_boxes) findChild<QWidget*>(QString::fromUtf8(name))->setPalette(QPalette());
}

void MainTillWindow::paintKeyHelp(int rgb, bool repaint_header) {
    DrawingBoard& board = *临时绘制画板_;
    board.setBackground(windows_colour(rgb));
    auto picture = [this](int number) {
        return findChild<PictureButton*>(QString::fromStdString("图形按钮" + std::to_string(number)));
    };
    // Buttons 1 and 18 get the closed arrow, matching the panels' starting state.
    for (int number : {1, 18}) paint_button_skin(*picture(number), board, QStringLiteral("△"));
    for (int number : {14, 15, 16, 17}) paint_button_skin(*picture(number), board, QStringLiteral("…"));
    for (std::size_t i = 0; i < wide_button_captions.size(); ++i)
        paint_wide_button_skin(*picture(static_cast<int>(i) + 2), board, QString::fromUtf8(wide_button_captions[i]));

    // Status part 1 is the second part, the one that takes the remaining width.
    状态条1_->setPartText(1, status_key_help);
    findChild<QLabel*>(QStringLiteral("操作提示标签1"))->setText(QString::fromUtf8(totals_key_help));
    paint_status_bar(*状态条画板_, *状态条1_);
    // create() passes false, because its later layoutTillWindow paints the header anyway.
    if (repaint_header) paint_list_header(*超级框表头_, screen_.销售商品列表框1);
}

void MainTillWindow::chooseWindowColour() {
    std::random_device seed;
    std::mt19937 generator(seed());
    std::uniform_int_distribution<int> channel(0, 255);
    std::vector<int> custom;
    for (int i = 0; i < 16; ++i) {
        const int red = channel(generator), green = channel(generator), blue = channel(generator);
        // Each custom colour packs red in the low byte: red 255 with green 0 and blue 0 gives 255.
        custom.push_back(red | (green << 8) | (blue << 16));
    }

    const int chosen = choose_colour(this, screen_.inface, custom);
    // A negative result from choose_colour changes and saves nothing.
    if (chosen < 0) return;
    // The choice goes into sysset.ini (section possale, key inface) before it is applied.
    platform::files::ini_write(platform::files::program_path("sysset.ini"), "possale", "inface",
                               std::to_string(chosen));
    applyWindowColour(chosen);
    paintKeyHelp(chosen, true);
}

void MainTillWindow::onClockTick() {
    // The clock text is kept in screen_ as well, so a later showScreen shows the same time.
    screen_.销售时间 = clock_text();
    findChild<QLabel*>(QStringLiteral("销售时间"))->setText(QString::fromStdString(screen_.销售时间));
}

void MainTillWindow::onSessionHeartbeat() { common::run_session_heartbeat(database_); }

// ---- keys, buttons and the menu ---------------------------------------------------

void MainTillWindow::bindCommands() {
    // Keys: every control that takes the focus, each as the cashier uses it.
    for (const auto& [name, source] : key_controls) {
        // The key source is stored as a property on the control, and eventFilter reads it back to
        // route the key.
        QWidget* control = findChild<QWidget*>(QString::fromUtf8(name));
        control->setProperty("tillKeySource", static_cast<int>(source));
        control->installEventFilter(this);
    }
    // The logo gets a filter too, for its menu click.
    图片框1_->installEventFilter(this);

    for (int number = 1; number <= 18; ++number) {
        auto* picture = findChild<PictureButton*>(QString::fromStdString("图形按钮" + std::to_string(number)));
        // Every button from 1 to 18 must have a command here, because the optional is dereferenced
        // without a check.
        const TillCommand command = *picture_button_command(number);
        connect(picture, &PictureButton::clicked, this, [this, command] { runCommand(command); });
    }
    for (QAction* item : 系统功能_->actions()) {
        if (item->isSeparator()) continue;
        // Menu items without a command stay unconnected.
        if (const std::optional<TillCommand> command = menu_command(item->objectName().toStdString()))
            connect(item, &QAction::triggered, this, [this, command = *command] { runCommand(command); });
    }
}

bool MainTillWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == 图片框1_) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton) {
                // A left click on the logo opens 系统功能 at the pointer and swallows the press.
                系统功能_->popup(press->globalPosition().toPoint());
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const QVariant source_property = watched->property("tillKeySource");
    // Objects without a key source, and events other than key presses, go on as normal.
    if (!source_property.isValid()) return QWidget::eventFilter(watched, event);

    const auto source = static_cast<KeySource>(source_property.toInt());
    auto* key_event = static_cast<QKeyEvent*>(event);
    // Esc ends the till at once, so only an Esc pressed in this window
    // counts: not one that arrives while a dialog, picker or popup is open
    // over it, nor the repeats of an Esc held down to close one.
    if (key_event->key() == Qt::Key_Escape &&
        (key_event->isAutoRepeat() || QApplication::activeModalWidget() != nullptr ||
         QApplication::activePopupWidget() != nullptr))
        return true;
    // When keyDown returns false, the key is swallowed and the control never sees it.
    if (!keyDown(source, platform::ui::virtual_key_of(*key_event), platform::ui::modifier_of(*key_event))) return true;
    // Typing a character in the goods or quantity box collapses the gift-claim list and closes the
    // payment popup.
    if ((source == KeySource::goods_code || source == KeySource::quantity_box) && !key_event->text().isEmpty())
        characterTyped();
    // Returning false lets the control handle the key as well, so typed text still lands in the
    // box.
    return false;
}

// The return value says whether the control should still receive the key. For each box, keys other
// than Enter are dispatched, and Enter runs that box's handler through boxEnter and is swallowed.
bool MainTillWindow::keyDown(KeySource source, int key, int modifier) {
    const auto dispatch = [this](int k, int m) {
        return dispatch_key(k, m, [this](TillCommand command) { runCommand(command); });
    };
    switch (source) {
    case KeySource::dispatch_only: return dispatch(key, modifier);
    case KeySource::sale_grid: {
        // Up and Down have already moved the sale's current line; the grid
        // must not move it a second time.
        const TillCommand command = route_key(key, modifier).command;
        const bool goes_on = dispatch(key, modifier);
        return goes_on && command != TillCommand::previous_line && command != TillCommand::next_line;
    }
    case KeySource::goods_code:
        if (key != vk::enter) return dispatch(key, modifier);
        boxEnter([&] { on_goods_code_key(screen_, database_, key, modifier, dispatch); });
        return true;
    case KeySource::member_box:
        if (key != vk::enter) return dispatch(key, modifier);
        boxEnter([&] { on_member_box_key(screen_, database_, key, modifier, dispatch); });
        return true;
    case KeySource::quantity_box:
        if (key != vk::enter) return dispatch(key, modifier);
        boxEnter([this] { enter_line_quantity(screen_, database_); });
        return true;
    case KeySource::customer_box:
        if (key != vk::enter) return dispatch(key, modifier);
        boxEnter([this] { enter_customer_box(screen_, database_); });
        return true;
    case KeySource::clerk_box:
        if (key != vk::enter) return dispatch(key, modifier);
        boxEnter([this] { enter_clerk_box(screen_, database_); });
        return true;
    case KeySource::guide_box:
        if (key != vk::enter) return dispatch(key, modifier);
        boxEnter([this] { enter_guide_box(screen_, database_); });
        return true;
    }
    // Any other source swallows the key.
    return true;
}

void MainTillWindow::boxEnter(const std::function<void()>& handler) {
    // The boxes are read first so that the handler sees what was typed. The focus is cleared so
    // that showScreen moves it only if the handler names a control.
    readBoxes();
    screen_.focus.clear();
    handler();
    showScreen();
}

void MainTillWindow::characterTyped() {
    QWidget* claims = findChild<QWidget*>(QStringLiteral("赠品领取列表框1"));
    // The claim list is set to 0 high and its rows cleared.
    claims->resize(claims->width(), 0);
    screen_.赠品领取列表框1.clear_rows();
    close_payment_info_popup();
}

void MainTillWindow::selectBox(const char* name) {
    auto* edit = findChild<QLineEdit*>(QString::fromUtf8(name));
    edit->setFocus(Qt::OtherFocusReason);
    // Select-all lets the next keystroke replace the box's text.
    edit->selectAll();
}

void MainTillWindow::paintPanelButton(int number, const char* caption) {
    auto* picture = findChild<PictureButton*>(QString::fromStdString("图形按钮" + std::to_string(number)));
    paint_button_skin(*picture, *临时绘制画板_, QString::fromUtf8(caption));
}

void MainTillWindow::showObjectBox(const char* name) {
    // The down arrow on button 18 marks the object panel as open, as in toggleObjectPanel.
    paintPanelButton(18, "▽");
    findChild<QWidget*>(QStringLiteral("对象资料外形框"))->show();
    selectBox(name);
}

void MainTillWindow::toggleObjectPanel() {
    QWidget* panel = findChild<QWidget*>(QStringLiteral("对象资料外形框"));
    if (panel->isVisible()) {
        paintPanelButton(18, "△");
        panel->hide();
    } else {
        paintPanelButton(18, "▽");
        panel->show();
    }
    focusControl(goods_box);
}

void MainTillWindow::toggleButtonPanel() {
    QWidget* panel = findChild<QWidget*>(QStringLiteral("帮助信息外形框"));
    // The panel is either 0 or button_panel_open_height high. At 600 high, opening it moves the
    // input band to 459 and the totals band to 331, and shrinks the grid to 160.
    if (panel->height() == 0) {
        paintPanelButton(1, "▽");
        panel->resize(panel->width(), button_panel_open_height);
    } else {
        paintPanelButton(1, "△");
        panel->resize(panel->width(), 0);
    }
    // The layout must rerun because the bands stack on the panel's new height.
    layoutTillWindow();
    focusControl(goods_box);
}

MainTillWindow* open_main_till_window() {
    // If create() exits by an exception, the unique_ptr deletes the window. Once it has been
    // released, WA_DeleteOnClose deletes it on close, so the caller does not own the returned
    // pointer.
    auto window = std::make_unique<MainTillWindow>();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->create();
    window->raise();
    window->activateWindow();
    return window.release();
}

} // namespace till
