// The about box (AboutUs): the software's name and version and the store
// it is licensed to, from the settings items, with an OK button.
#pragma once

#include "platform/maker/pickers.h"
#include "platform/ui/skinned_dialog.h"

class QLabel;

namespace platform::ui { class PictureButton; }

namespace platform::maker {

class AboutBox : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 360;
    static constexpr int design_height = 170;

    explicit AboutBox(const AboutInfo& info, QWidget* parent = nullptr);

protected:
    // Esc, Enter and Return close it, as its one button 确定 does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* 软件名称标签;
    QLabel* 企业名称标签;
    platform::ui::PictureButton* 确定按钮;
};

// The texts the box shows: the name and version (the program's own name
// when no 软件名称 is set), and "企业名称：" with the store.
QString about_software_text(const AboutInfo& info);
QString about_company_text(const AboutInfo& info);

} // namespace platform::maker
