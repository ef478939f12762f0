/*
 * Builds the about dialog on the standard skin at its design size: a bold name-and-version label,
 * a company label and an OK picture button, which accepts the dialog, as do Esc, Enter and Return.
 */
#include "platform/maker/about_box.h"

#include <QKeyEvent>

#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"

#include <QCoreApplication>
#include <QLabel>

namespace platform::maker {

namespace {

platform::ui::SkinGeometry window_skin() {
    return platform::ui::layout_skin(AboutBox::design_width, AboutBox::design_height,
                                     platform::ui::standard_skin_design());
}

} // namespace

QString about_software_text(const AboutInfo& info) {
    QString name = QString::fromStdString(info.software);
    // With no software name set, the application's name is used; for example an empty name with
    // version "2.1" gives "<application name> 2.1".
    if (name.isEmpty()) name = QCoreApplication::applicationName();
    if (!info.version.empty()) name += QStringLiteral(" ") + QString::fromStdString(info.version);
    return name;
}

QString about_company_text(const AboutInfo& info) {
    return QStringLiteral("企业名称：") + QString::fromStdString(info.company);
}

AboutBox::AboutBox(const AboutInfo& info, QWidget* parent) : SkinnedDialog(parent, window_skin()) {
    setTitle(QStringLiteral("关于软件"));
    resize(design_width, design_height);
    QWidget* panel = background();

    软件名称标签 = new QLabel(about_software_text(info), panel);
    软件名称标签->setObjectName(QStringLiteral("软件名称标签"));
    软件名称标签->setGeometry(16, 16, design_width - 40, 24);
    QFont bold = 软件名称标签->font();
    bold.setBold(true);
    软件名称标签->setFont(bold);

    企业名称标签 = new QLabel(about_company_text(info), panel);
    企业名称标签->setObjectName(QStringLiteral("企业名称标签"));
    企业名称标签->setGeometry(16, 48, design_width - 40, 24);

    确定按钮 = new platform::ui::PictureButton(QStringLiteral("确定"), panel);
    确定按钮->setObjectName(QStringLiteral("确定按钮"));
    确定按钮->setGeometry(design_width - 130, design_height - 60, 106, 24);
    connect(确定按钮, &platform::ui::PictureButton::clicked, this, [this] { accept(); });

    // Runs after the child widgets are placed so the skin is laid out for the finished dialog, and
    // the dialog is centred at its final size.
    layoutSkin();
    platform::ui::centre_on_screen(this);
}

void AboutBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Keypad Enter carries KeypadModifier, so accepting that modifier too lets both Enter keys
    // close the box; keys pressed with other modifiers go to the base dialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            accept();
            return;
        }
    }
    SkinnedDialog::keyPressEvent(event);
}

} // namespace platform::maker
