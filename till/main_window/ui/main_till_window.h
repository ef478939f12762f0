// The main till window 销售前台: the window the cashier works in all day.
//
// Every control is a child whose objectName is the control's name, so the
// key dispatcher, the commands and the tests find them by name. The window
// shows a till::SaleScreen: the routines of the checkout work on the screen,
// and the window puts the screen's texts into its controls afterwards
// (showScreen) and reads the boxes back before the next routine
// (readBoxes). The lists show the screen's list models directly.
//
// Creation (create()) connects the window's database component, publishes
// it as the program's ConnectionHandle, prepares the first sale, reads the
// start-up settings (which checks the operator session), paints the window
// in its colour and starts the clock and the session heartbeat. A failed
// connection ends the program with its message.
//
// The cashier drives the window from the keyboard: the boxes, lists and the
// key-help box hand their key-down events, translated by
// platform/ui/key_translation.h, to the key dispatcher
// (till/checkout/key_dispatch.h); the goods-code, member, quantity,
// customer, clerk and guide boxes run their own Enter first. The picture
// buttons and the pop-up menu 系统功能 (a left press on the logo 图片框1)
// run the same commands through runCommand (main_window_commands.cpp). The
// names, texts and colours of the controls are tables beside the layout
// (till/main_window/main_window_layout.h).
#pragma once

#include "platform/db/database.h"
#include "till/checkout/key_dispatch.h"
#include "till/checkout/sale_screen.h"
#include "till/main_window/main_window_layout.h"
#include "till/main_window/ui/main_window_commands.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;

namespace platform::ui {
class ListView;
class PictureButton;
class Timer;
} // namespace platform::ui

namespace till {

class DrawingBoard;
class StatusBar;

class MainTillWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainTillWindow(QWidget* parent = nullptr);
    ~MainTillWindow() override;

    // The creation event. Ends the program when the database cannot be
    // reached or the operator session is refused.
    void create();

    SaleScreen& screen() { return screen_; }
    const SaleScreen& screen() const { return screen_; }
    // 外部数据库: the window's database component.
    platform::db::Database& database() { return database_; }
    // The ConnectionHandle the window published ("" before create()).
    const std::string& connectionHandle() const { return connection_handle_; }

    // Puts the screen's texts, captions and focus into the controls.
    void showScreen();
    // Reads what the cashier typed into the boxes back into the screen.
    void readBoxes();

    // The layout of the window for its current size (the resize handler;
    // also run after the button panel opens or closes).
    void layoutTillWindow();
    // The geometry of the controls that the layout moves, as they are now.
    TillWindowGeometry currentGeometry() const;

    // Makes `rgb` (Windows RGB) the colour of the window and of its panels,
    // labels and lists; the entry boxes keep their own colours.
    void applyWindowColour(int rgb);
    // Paints every button caption and key-help text in the colour; with
    // `repaint_header` the sale grid's header too.
    void paintKeyHelp(int rgb, bool repaint_header);
    // The colour dialog; a chosen colour is stored as [possale] inface and
    // applied. Cancelling changes nothing.
    void chooseWindowColour();

    // The clock's tick and the session heartbeat.
    void onClockTick();
    void onSessionHeartbeat();

    platform::ui::Timer& clock() { return *时钟1_; }
    platform::ui::Timer& heartbeat() { return *时钟2_; }
    DrawingBoard& scratchBoard() { return *临时绘制画板_; }
    QMenu& systemMenu() { return *系统功能_; }

    // Design text of the key-help box 标签3.
    static const char* const key_help_text;

    // Runs a till command as its key, picture button or menu item does:
    // reads the boxes, runs it and shows the screen again.
    void runCommand(TillCommand command);
    // Ctrl+F1 and 图形按钮1: the button panel 帮助信息外形框 opens to 55
    // pixels or closes to 0, and the window is laid out again.
    void toggleButtonPanel();
    // F1 and 图形按钮18: shows or hides the object-data panel 对象资料外形框.
    void toggleObjectPanel();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void bindCommands();
    void applyGeometry(const TillWindowGeometry& geometry);
    void focusControl(const std::string& name);
    // Key-down of a control: true when the key goes on to it.
    bool keyDown(KeySource source, int key, int modifier);
    // Runs an Enter handler of a box on the screen and shows the result.
    void boxEnter(const std::function<void()>& handler);
    // A character typed into 商品编码 or 商品数量, before the box gets it.
    void characterTyped();
    void selectBox(const char* name);
    void showObjectBox(const char* name);
    void paintPanelButton(int number, const char* caption);

    SaleScreen screen_;
    platform::db::Database database_;
    std::string connection_handle_;
    std::unique_ptr<platform::ui::Timer> 时钟1_;
    std::unique_ptr<platform::ui::Timer> 时钟2_;
    bool created_ = false;
    bool laying_out_ = false;

    // Controls the window moves, paints or fills itself; the rest are
    // found by name.
    DrawingBoard* 临时绘制画板_ = nullptr;
    DrawingBoard* 超级框表头_ = nullptr;
    DrawingBoard* 状态条画板_ = nullptr;
    StatusBar* 状态条1_ = nullptr;
    QMenu* 系统功能_ = nullptr;
    QDateEdit* 销售日期框1_ = nullptr;
    platform::ui::ListView* 销售商品列表框1_ = nullptr;
    QWidget* 图片框1_ = nullptr;
};

// Loads the main till window non-modally, runs its creation and shows it
// maximised. The window deletes itself when it closes.
MainTillWindow* open_main_till_window();

} // namespace till
