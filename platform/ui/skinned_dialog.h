// The skinned dialog every business window of the till follows: no system
// frame; a frame panel 界面外形父窗 holding the title label 界面外形标题
// (the title bar: pressing the left or right mouse button on it drags the
// window), the close button 界面外形关闭 and the background panel
// 界面外形背景 that holds the dialog's own controls. The four are laid out
// by layout_skin on creation and after every change of size.
//
// Like the system's windows, the dialog closes only when its code closes
// it (the close button, its own buttons and keys): Esc alone does not.
#pragma once

#include "platform/ui/core/skin_layout.h"

#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;

namespace platform::ui {

class PictureButton;

class SkinnedDialog : public QDialog {
    Q_OBJECT
public:
    // The window gets the design's size: the frame plus its margin.
    explicit SkinnedDialog(QWidget* parent = nullptr, const SkinGeometry& design = standard_skin_design());

    QFrame* frame() const { return frame_; }
    QFrame* background() const { return background_; }
    QLabel* titleLabel() const { return title_; }
    PictureButton* closeButton() const { return close_; }

    // The title label's text, also the window title.
    void setTitle(const QString& title);

    // The window colour (the till's inface setting): the window, the frame
    // and the background panel are painted with it, and the controls on
    // them show it through.
    void setWindowColour(const QColor& colour);
    QColor windowColour() const;

    const SkinGeometry& skinDesign() const { return design_; }
    // Places the four controls as designed and lays them out for the
    // current size.
    void setSkinDesign(const SkinGeometry& design);
    // The layout rule for the current size; run on every resize.
    void layoutSkin();

protected:
    // Runs when the close button is clicked, before the dialog closes.
    virtual void beforeSkinClose() {}
    // Runs after each skin layout, for the controls a dialog sizes with it.
    virtual void skinLaidOut(const SkinGeometry& geometry) {}

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SkinGeometry design_;
    QFrame* frame_;
    QFrame* background_;
    QLabel* title_;
    PictureButton* close_;
    bool dragging_ = false;
    QPoint drag_offset_;
};

} // namespace platform::ui
