/*
 * Builds the till's three settings windows over the shared settings functions. Each constructor
 * lays out its controls and, for the POS and device windows, fills them from the stored settings;
 * save or change reads the controls back and passes them on, accepting the dialog only when that
 * succeeds. Keys are caught by an event filter installed on the input controls, which maps
 * function keys to the buttons' actions and moves focus with the arrow keys in a fixed order. The
 * POS window also keeps the font name and size in members, since no control shows them, and edits
 * the extra receipt lines in 组合框1.
 */
#include "till/admin/ui/settings_windows.h"

#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/dialog_words.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/qt_text.h"
#include "till/admin/ui/admin_parts.h"
#include "till/checkout/ui/dialog_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace till {

namespace {

using namespace admin_ui;

using platform::ui::qt_text;
std::string s(const QLineEdit* box) { return box->text().toStdString(); }

// A stored port that is missing from the list leaves the combo unselected, and form then reads it
// back as "", no port.
void select_port(QComboBox* combo, const std::string& port) {
    combo->setCurrentIndex(combo->findText(qt_text(port)));   // -1: no selection
}

} // namespace

// ---- POS设置 --------------------------------------------------------------------------

PosSettingsWindow::PosSettingsWindow(platform::db::Database& db, const std::string& connection_handle, QWidget* parent)
    : SkinnedDialog(parent), connection_handle_(connection_handle) {
    db_.attach(db);
    dress(*this, QStringLiteral("POS设置"), 560, 520);
    QWidget* p = background();
    int y = 8;
    // Adds a caption and a box at the running y, 26 apart, and moves y down; the lambda holds y by
    // reference, so later rows follow on.
    const auto row = [&](const char* caption, const char* name) {
        label(p, QString::fromUtf8(caption), QRect(8, y, 190, 22));
        QLineEdit* made = box(p, name, QRect(200, y, 200, 22));
        y += 26;
        return made;
    };
    编辑框_收银机台号 = row("收银机台号：", "编辑框_收银机台号");
    编辑框_横打长度 = row("打印机横向打印最大长度：", "编辑框_横打长度");
    编辑框_左边距 = row("左边距：", "编辑框_左边距");
    编辑框_顶边距 = row("顶边距：", "编辑框_顶边距");
    // The margins' spin buttons: each step adds or takes 0.01.
    int spin_y = y - 52;
    for (QLineEdit* margin : {编辑框_左边距, 编辑框_顶边距}) {
        auto* spin = new QSpinBox(p);
        spin->setObjectName(margin->objectName() + QStringLiteral("调节器"));
        spin->setGeometry(402, spin_y, 18, 22);
        spin->setRange(-1000000, 1000000);
        spin->setFocusPolicy(Qt::NoFocus);
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this, margin, spin](int value) {
            // Each spinner keeps its last value in a "last" property, which is 0 before the first
            // change, and the direction comes from the difference: 0 to 1 adds 0.01 to the margin.
            const int before = spin->property("last").toInt();
            spin->setProperty("last", value);
            step(margin, value > before ? 0.01 : -0.01);
        });
        spin_y += 26;
    }
    打印设置选择框2 = check(p, "打印设置选择框2", QStringLiteral("打印收银小票[F4]"), QRect(8, y, 190, 22));
    打印设置选择框3 = check(p, "打印设置选择框3", QStringLiteral("自动打开钱箱[F5]"), QRect(200, y, 190, 22));
    y += 26;
    编辑框_主标题 = row("主标题：", "编辑框_主标题");
    编辑框_副标题 = row("副标题：", "编辑框_副标题");
    编辑框_尾标题1 = row("尾标题1：", "编辑框_尾标题1");
    编辑框_尾标题2 = row("尾标题2：", "编辑框_尾标题2");
    编辑框_尾标题3 = row("尾标题3：", "编辑框_尾标题3");
    编辑框_其他 = row("其他：", "编辑框_其他");
    // 组合框1 lists the extra receipt lines; 编辑框_其他 above it is where a line is typed or edited.
    组合框1 = combo(p, "组合框1", QRect(200, y, 200, 22));
    y += 26;
    打印设置选择框1 = check(p, "打印设置选择框1", QStringLiteral("换班打印交班小票[F8]"), QRect(8, y, 180, 22));
    选择框1 = check(p, "选择框1", QStringLiteral("打印出库单[F9]"), QRect(190, y, 170, 22));
    选择框2 = check(p, "选择框2", QStringLiteral("表单模板[F10]"), QRect(362, y, 170, 22));
    y += 26;
    // Each caption says which box its key clears: clearyinye the clerk box
    // 营业员, cleardaogou the guide box 业务员.
    打印设置选择框4 = check(p, "打印设置选择框4", QStringLiteral("结帐清空营业员[F11]"), QRect(8, y, 180, 22));
    选择框3 = check(p, "选择框3", QStringLiteral("结账清空导购员[F12]"), QRect(190, y, 170, 22));
    选择框4 = check(p, "选择框4", QStringLiteral("负库存可销售[End]"), QRect(362, y, 170, 22));
    y += 30;
    auto* 超级 = button(p, "超级权限用户按钮", QStringLiteral("超级权限用户[Ins]"), QRect(8, y, 150, 24));
    标签1 = label(p, QString(), QRect(164, y, 150, 24), "标签1");
    y += 30;
    auto* 加 = button(p, "加按钮", QStringLiteral("加[F6]"), QRect(8, y, 80, 24));
    auto* 删 = button(p, "删按钮", QStringLiteral("删[F7]"), QRect(92, y, 80, 24));
    auto* 字体 = button(p, "主标题字体按钮", QStringLiteral("主标题字体[F1]"), QRect(176, y, 120, 24));
    auto* 确定 = button(p, "确定按钮", QStringLiteral("确定[F2]"), QRect(300, y, 100, 24));
    auto* 取消 = button(p, "取消按钮", QStringLiteral("取消[F3]"), QRect(404, y, 100, 24));
    connect(超级, &platform::ui::PictureButton::clicked, this, [this] { chooseSuperUser(); });
    connect(加, &platform::ui::PictureButton::clicked, this, [this] { putExtraLine(); });
    connect(删, &platform::ui::PictureButton::clicked, this, [this] { deleteExtraLine(); });
    connect(字体, &platform::ui::PictureButton::clicked, this, [this] { chooseFont(); });
    connect(确定, &platform::ui::PictureButton::clicked, this, [this] { save(); });
    connect(取消, &platform::ui::PictureButton::clicked, this, [this] { reject(); });
    // Picking a line copies it into 编辑框_其他 and tags the box with its 1-based position, so 加[F6]
    // then replaces that line. Picking the third item gives tag "3", and put_receipt_extra_line
    // then replaces lines[2].
    connect(组合框1, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        编辑框_其他->setText(组合框1->itemText(index));
        编辑框_其他->setProperty("tag", QString::number(index + 1));
    });

    // Up, Down. 选择框1 goes up to 选择框4, the box above it.
    const std::vector<QWidget*> order = {编辑框_收银机台号, 编辑框_横打长度, 编辑框_左边距,  编辑框_顶边距,
                                         打印设置选择框2,   打印设置选择框3, 编辑框_主标题,  编辑框_副标题,
                                         编辑框_尾标题1,    编辑框_尾标题2,  编辑框_尾标题3, 编辑框_其他,
                                         组合框1,           打印设置选择框1, 选择框2,        打印设置选择框4,
                                         选择框3,           选择框4,         选择框1};
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Adding size before subtracting keeps the unsigned index from wrapping at 0: the first
        // box's up is the last one, 选择框1, and 选择框1's down is the first box.
        QWidget* up = order[(i + order.size() - 1) % order.size()];
        QWidget* down = order[(i + 1) % order.size()];
        focus_order_[order[i]] = {up, down};
        // Only the widgets in this order get the filter, so only they carry the window's keys.
        order[i]->installEventFilter(this);
    }

    // Loading comes after the layout, so every control exists when it is filled.
    const PosSettings loaded = load_till_settings(db_);
    编辑框_收银机台号->setText(qt_text(loaded.comuputer));
    编辑框_横打长度->setText(qt_text(loaded.小票横打长度));
    编辑框_左边距->setText(qt_text(loaded.小票左边距));
    编辑框_顶边距->setText(qt_text(loaded.小票顶边距));
    打印设置选择框2->setChecked(loaded.打印收银小票);
    打印设置选择框3->setChecked(loaded.自动打开钱箱);
    编辑框_主标题->setText(qt_text(loaded.小票主标题));
    编辑框_副标题->setText(qt_text(loaded.subheading));
    编辑框_尾标题1->setText(qt_text(loaded.小票尾标一));
    编辑框_尾标题2->setText(qt_text(loaded.小票尾标二));
    编辑框_尾标题3->setText(qt_text(loaded.小票尾标三));
    for (const std::string& line : loaded.小票其他信) 组合框1->addItem(qt_text(line));
    // No line starts selected, so 删[F7] removes nothing until a line is picked.
    组合框1->setCurrentIndex(-1);
    打印设置选择框1->setChecked(loaded.打印换班小票);
    选择框1->setChecked(loaded.printchuku);
    选择框2->setChecked(loaded.printtamode);
    打印设置选择框4->setChecked(loaded.clearyinye);
    选择框3->setChecked(loaded.cleardaogou);
    选择框4->setChecked(loaded.neinavsale);
    标签1->setText(qt_text(loaded.adminuser));
    // The font name and size have no control; they wait in members until settings copies them
    // back.
    font_name_ = loaded.小票字体名称;
    font_size_ = loaded.小票字体大小;
    layoutSkin();
    platform::ui::centre_on_screen(this);
    编辑框_收银机台号->setFocus();
}

// Reads every control back into a PosSettings, which save passes to save_till_settings.
PosSettings PosSettingsWindow::settings() const {
    PosSettings out;
    out.comuputer = s(编辑框_收银机台号);
    out.小票横打长度 = s(编辑框_横打长度);
    out.小票左边距 = s(编辑框_左边距);
    out.小票顶边距 = s(编辑框_顶边距);
    out.打印收银小票 = 打印设置选择框2->isChecked();
    out.自动打开钱箱 = 打印设置选择框3->isChecked();
    out.小票主标题 = s(编辑框_主标题);
    out.subheading = s(编辑框_副标题);
    out.小票尾标一 = s(编辑框_尾标题1);
    out.小票尾标二 = s(编辑框_尾标题2);
    out.小票尾标三 = s(编辑框_尾标题3);
    // Every line in the combo becomes an extra line, in the combo's list order.
    for (int i = 0; i < 组合框1->count(); ++i) out.小票其他信.push_back(组合框1->itemText(i).toStdString());
    out.打印换班小票 = 打印设置选择框1->isChecked();
    out.printchuku = 选择框1->isChecked();
    out.printtamode = 选择框2->isChecked();
    out.clearyinye = 打印设置选择框4->isChecked();
    out.cleardaogou = 选择框3->isChecked();
    out.neinavsale = 选择框4->isChecked();
    // The super user is read back from 标签1, which only loading and the operator picker set.
    out.adminuser = 标签1->text().toStdString();
    out.小票字体名称 = font_name_;
    out.小票字体大小 = font_size_;
    return out;
}

bool PosSettingsWindow::save() {
    // When the save fails, the dialog stays open with the entered values.
    if (!save_till_settings(db_, settings())) return false;
    accept();
    return true;
}

void PosSettingsWindow::putExtraLine() {
    std::vector<std::string> lines;
    // The helper works on plain strings, so the list is rebuilt from the combo,
    // put_receipt_extra_line is applied, and then the list and the tag it leaves are put back. The
    // combo ends with no selection.
    for (int i = 0; i < 组合框1->count(); ++i) lines.push_back(组合框1->itemText(i).toStdString());
    std::string tag = 编辑框_其他->property("tag").toString().toStdString();
    put_receipt_extra_line(lines, s(编辑框_其他), tag);
    编辑框_其他->setProperty("tag", qt_text(tag));
    组合框1->clear();
    for (const std::string& line : lines) 组合框1->addItem(qt_text(line));
    组合框1->setCurrentIndex(-1);
}

void PosSettingsWindow::deleteExtraLine() {
    // Removes the selected line only; with no line selected, nothing happens.
    if (组合框1->currentIndex() >= 0) 组合框1->removeItem(组合框1->currentIndex());
}

void PosSettingsWindow::chooseSuperUser() {
    // The operator picker runs over the window's connection handle. The label gets the second
    // "|"-part of its reply, or the whole reply when it has no "|".
    const std::string reply = platform::ui::prompter().pick("选择操作员", {connection_handle_, "", ""});
    标签1->setText(qt_text(reply_second_part(reply)));
}

void PosSettingsWindow::chooseFont() {
    platform::ui::speak_chinese_in_standard_dialogs();
    // The dialog opens on the stored font, with its size read as a whole number.
    QFont initial(qt_text(font_name_), static_cast<int>(platform::text::to_integer(font_size_)));
    QFontDialog dialog(initial, this);
    dialog.setWindowTitle(QStringLiteral("主标题字体"));
    // What the dialog shows for the stored font: a font this machine lacks
    // (宋体 on most Linux machines) shows as the family standing in for it.
    const QFont shown = dialog.currentFont();
    // A cancelled dialog changes nothing.
    if (platform::ui::show_modal(dialog) != QDialog::Accepted) return;
    const QFont font = dialog.selectedFont();
    // Only a change is stored: OK on what was shown keeps the stored font,
    // which the receipt printers of other tills may well have.
    if (font.family() != shown.family()) font_name_ = font.family().toStdString();
    // The name and the size are compared separately, so changing only the size keeps the stored
    // name.
    if (font.pointSize() != shown.pointSize()) font_size_ = std::to_string(font.pointSize());
}

void PosSettingsWindow::step(QLineEdit* margin, double by) {
    // Reads the margin as a number, adds the step and writes it back with two decimals, so 0.00
    // stepped up gives 0.01.
    const double value = platform::text::to_number(s(margin)) + by;
    margin->setText(qt_text(platform::text::fixed_text(value, 2)));
}

bool PosSettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return SkinnedDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* widget = qobject_cast<QWidget*>(watched);
    // Arrow keys move focus among the ordered widgets before any other key is looked at, so in
    // 组合框1 Up and Down move on rather than change the picked line.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && focus_order_.count(widget)) {
        const auto& [up, down] = focus_order_[widget];
        (key == Qt::Key_Up ? up : down)->setFocus();
        return true;
    }
    const auto toggle = [](QCheckBox* box) { box->setChecked(!box->isChecked()); };
    switch (key) {
    // Enter and Return save from any filtered widget, so pressing them in a box confirms the whole
    // window.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2: save(); return true;
    case Qt::Key_F3: reject(); return true;
    case Qt::Key_F1: chooseFont(); return true;
    // F4 to End toggle the boxes named in their captions, whichever filtered widget has focus.
    case Qt::Key_F4: toggle(打印设置选择框2); return true;
    case Qt::Key_F5: toggle(打印设置选择框3); return true;
    case Qt::Key_F8: toggle(打印设置选择框1); return true;
    case Qt::Key_F9: toggle(选择框1); return true;
    case Qt::Key_F10: toggle(选择框2); return true;
    case Qt::Key_F11: toggle(打印设置选择框4); return true;
    case Qt::Key_F12: toggle(选择框3); return true;
    case Qt::Key_End: toggle(选择框4); return true;
    case Qt::Key_F6: putExtraLine(); return true;
    case Qt::Key_F7: deleteExtraLine(); return true;
    case Qt::Key_Insert: chooseSuperUser(); return true;
    default: return SkinnedDialog::eventFilter(watched, event);
    }
}

// ---- 钱箱客显设置 ------------------------------------------------------------------------

DeviceSettingsWindow::DeviceSettingsWindow(QWidget* parent) : SkinnedDialog(parent) {
    dress(*this, QStringLiteral("钱箱客显设置"), 420, 420);
    QWidget* p = background();
    auto* drawer = new QGroupBox(QStringLiteral("钱箱"), p);
    drawer->setObjectName(QStringLiteral("钱箱客显分组框1"));
    drawer->setGeometry(8, 8, 400, 150);
    int y = 20;
    // Works like the POS rows but 25 apart; y is reset for each group, so the rows are placed
    // inside their group box.
    const auto row = [&](QWidget* group, const char* caption, const char* name) {
        label(group, QString::fromUtf8(caption), QRect(8, y, 110, 22));
        QLineEdit* made = box(group, name, QRect(120, y, 120, 22));
        y += 25;
        return made;
    };
    label(drawer, QStringLiteral("安装端口号："), QRect(8, y, 110, 22));
    组合框1 = combo(drawer, "组合框1", QRect(120, y, 120, 22));
    y += 25;
    字符参数1 = row(drawer, "字符参数一：", "字符参数1");
    字符参数2 = row(drawer, "字符参数二：", "字符参数2");
    字符参数3 = row(drawer, "字符参数三：", "字符参数3");
    字符参数4 = row(drawer, "字符参数四：", "字符参数4");
    钱箱客显选择框1 = check(p, "钱箱客显选择框1", QStringLiteral("使用客户显示器[F2]"), QRect(8, 162, 200, 22));
    钱箱客显分组框2 = new QGroupBox(QStringLiteral("客户显示器"), p);
    钱箱客显分组框2->setObjectName(QStringLiteral("钱箱客显分组框2"));
    钱箱客显分组框2->setGeometry(8, 188, 400, 175);
    y = 20;
    label(钱箱客显分组框2, QStringLiteral("安装端口号："), QRect(8, y, 110, 22));
    组合框2 = combo(钱箱客显分组框2, "组合框2", QRect(120, y, 120, 22));
    y += 25;
    字符参数5 = row(钱箱客显分组框2, "清零字符串：", "字符参数5");
    字符参数6 = row(钱箱客显分组框2, "字符参数一：", "字符参数6");
    字符参数7 = row(钱箱客显分组框2, "字符参数二：", "字符参数7");
    字符参数8 = row(钱箱客显分组框2, "字符参数三：", "字符参数8");
    字符参数9 = row(钱箱客显分组框2, "字符参数四：", "字符参数9");
    auto* 确定 = button(p, "确定按钮", QStringLiteral("确定[F3]"), QRect(100, 372, 100, 24));
    auto* 取消 = button(p, "取消按钮", QStringLiteral("取消[Esc]"), QRect(210, 372, 100, 24));
    connect(确定, &platform::ui::PictureButton::clicked, this, [this] { save(); });
    connect(取消, &platform::ui::PictureButton::clicked, this, [this] { reject(); });
    // Unticking the display disables its group, and the group's boxes with it.
    connect(钱箱客显选择框1, &QCheckBox::toggled, this, [this](bool on) { 钱箱客显分组框2->setEnabled(on); });

    // Both combos are filled before the stored ports are selected, because select_port looks a
    // port up by its text.
    for (QComboBox* ports : {组合框1, 组合框2})
        for (const std::string& name : device_port_names()) ports->addItem(qt_text(name));
    const DeviceSettingsForm f = load_device_settings_window();
    select_port(组合框1, f.casboport);
    字符参数1->setText(qt_text(f.casboctra));
    字符参数2->setText(qt_text(f.casboctrb));
    字符参数3->setText(qt_text(f.casboctrc));
    字符参数4->setText(qt_text(f.casboctrd));
    select_port(组合框2, f.vascossport);
    字符参数5->setText(qt_text(f.vascretctrt));
    字符参数6->setText(qt_text(f.vascossctra));
    字符参数7->setText(qt_text(f.vascossctrb));
    字符参数8->setText(qt_text(f.vascossctrc));
    字符参数9->setText(qt_text(f.vascossctrd));
    // setDisplayTicked enables the group itself, because setChecked to the state the box already
    // has emits no toggled signal.
    setDisplayTicked(f.uscossowe);
    for (QWidget* w :
         std::initializer_list<QWidget*>{组合框1, 字符参数1, 字符参数2, 字符参数3, 字符参数4, 钱箱客显选择框1, 组合框2,
                                         字符参数5, 字符参数6, 字符参数7, 字符参数8, 字符参数9})
        w->installEventFilter(this);
    layoutSkin();
    platform::ui::centre_on_screen(this);
    组合框1->setFocus();
}

void DeviceSettingsWindow::setDisplayTicked(bool ticked) {
    钱箱客显选择框1->setChecked(ticked);
    钱箱客显分组框2->setEnabled(ticked);
}

DeviceSettingsForm DeviceSettingsWindow::form() const {
    DeviceSettingsForm f;
    // No selection, index -1, gives "", no port.
    f.casboport = 组合框1->currentIndex() >= 0 ? 组合框1->currentText().toStdString() : std::string();
    f.casboctra = s(字符参数1);
    f.casboctrb = s(字符参数2);
    f.casboctrc = s(字符参数3);
    f.casboctrd = s(字符参数4);
    f.uscossowe = 钱箱客显选择框1->isChecked();
    f.vascossport = 组合框2->currentIndex() >= 0 ? 组合框2->currentText().toStdString() : std::string();
    f.vascretctrt = s(字符参数5);
    f.vascossctra = s(字符参数6);
    f.vascossctrb = s(字符参数7);
    f.vascossctrc = s(字符参数8);
    f.vascossctrd = s(字符参数9);
    return f;
}

bool DeviceSettingsWindow::save() {
    // When the save is rejected or fails, the dialog stays open.
    if (!save_device_settings(form())) return false;
    accept();
    return true;
}

bool DeviceSettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return SkinnedDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The display's state decides where the arrows go: with the display off, its disabled group is
    // skipped.
    const bool display = 钱箱客显选择框1->isChecked();
    if (key == Qt::Key_F2) {
        setDisplayTicked(!display);
        return true;
    }
    if (key == Qt::Key_F3) {
        save();
        return true;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const bool down = key == Qt::Key_Down;
        QWidget* next = nullptr;
        // Up from the drawer port goes to the last box shown, 字符参数9 with the display on and 字符参数4
        // with it off. Down from the tickbox likewise goes to 组合框2 or back to 组合框1.
        if (watched == 组合框1) next = down ? 字符参数1 : (display ? 字符参数9 : 字符参数4);
        else if (watched == 字符参数1) next = down ? static_cast<QWidget*>(字符参数2) : 组合框1;
        else if (watched == 字符参数2) next = down ? 字符参数3 : 字符参数1;
        else if (watched == 字符参数3) next = down ? 字符参数4 : 字符参数2;
        else if (watched == 字符参数4) next = down ? static_cast<QWidget*>(钱箱客显选择框1) : 字符参数3;
        else if (watched == 钱箱客显选择框1)
            next = down ? (display ? static_cast<QWidget*>(组合框2) : 组合框1) : 字符参数4;
        else if (watched == 组合框2) next = down ? static_cast<QWidget*>(字符参数5) : 钱箱客显选择框1;
        else if (watched == 字符参数5) next = down ? static_cast<QWidget*>(字符参数6) : 组合框2;
        else if (watched == 字符参数6) next = down ? 字符参数7 : 字符参数5;
        else if (watched == 字符参数7) next = down ? 字符参数8 : 字符参数6;
        else if (watched == 字符参数8) next = down ? 字符参数9 : 字符参数7;
        else if (watched == 字符参数9) next = down ? static_cast<QWidget*>(组合框1) : 字符参数8;
        if (next) {
            next->setFocus();
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

// ---- 密码修改 ------------------------------------------------------------------------------

PasswordWindow::PasswordWindow(platform::db::Database& db, QWidget* parent) : SkinnedDialog(parent) {
    db_.attach(db);
    dress(*this, QStringLiteral("密码修改"), 320, 190);
    QWidget* p = background();
    label(p, QStringLiteral("原密码："), QRect(16, 16, 80, 22));
    密码修改编辑框1 = box(p, "密码修改编辑框1", QRect(100, 16, 180, 22));
    label(p, QStringLiteral("新密码："), QRect(16, 46, 80, 22));
    密码修改编辑框2 = box(p, "密码修改编辑框2", QRect(100, 46, 180, 22));
    label(p, QStringLiteral("再输入："), QRect(16, 76, 80, 22));
    密码修改编辑框3 = box(p, "密码修改编辑框3", QRect(100, 76, 180, 22));
    // All three boxes hide what is typed and send their keys through the filter.
    for (QLineEdit* e : {密码修改编辑框1, 密码修改编辑框2, 密码修改编辑框3}) {
        e->setEchoMode(QLineEdit::Password);
        e->installEventFilter(this);
    }
    密码修改按钮1 = button(p, "密码修改按钮1", QStringLiteral("确定[Enter]"), QRect(40, 112, 110, 24));
    密码修改按钮2 = button(p, "密码修改按钮2", QStringLiteral("取消[Esc]"), QRect(160, 112, 110, 24));
    connect(密码修改按钮1, &platform::ui::PictureButton::clicked, this, [this] { change(); });
    connect(密码修改按钮2, &platform::ui::PictureButton::clicked, this, [this] { reject(); });
    layoutSkin();
    platform::ui::centre_on_screen(this);
    密码修改编辑框1->setFocus();
}

void PasswordWindow::change() {
    const PasswordChange outcome = change_password(db_, s(密码修改编辑框1), s(密码修改编辑框2), s(密码修改编辑框3));
    // The window closes once change_password got as far as writing, even when the write failed;
    // any other outcome leaves it open for another try.
    if (outcome == PasswordChange::changed || outcome == PasswordChange::write_failed) accept();
}

bool PasswordWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return SkinnedDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // is_enter decides which keys confirm, and the change runs from any of the three boxes.
    if (is_enter(key)) {
        change();
        return true;
    }
    QLineEdit* const boxes[] = {密码修改编辑框1, 密码修改编辑框2, 密码修改编辑框3};
    for (int i = 0; i < 3; ++i) {
        if (watched != boxes[i]) continue;
        // Down moves to the next box and Up to the one before, in a ring: (i + 2) % 3 is i - 1
        // wrapped, so Up from the first box goes to the third.
        if (key == Qt::Key_Down) boxes[(i + 1) % 3]->setFocus();
        else if (key == Qt::Key_Up) boxes[(i + 2) % 3]->setFocus();
        else break;
        return true;
    }
    return SkinnedDialog::eventFilter(watched, event);
}

} // namespace till
