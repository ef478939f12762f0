/*
 * Gives Qt's standard dialog buttons, colour and font dialogs and font style names Chinese texts.
 * It does this with a translator that answers from a fixed table instead of a loaded translation
 * file. speak_chinese_in_standard_dialogs needs an existing application object; it creates one
 * DialogWords as the application's child and installs it. A static guarded pointer stops later
 * calls from installing a second one while that application lives.
 */
#include "platform/ui/dialog_words.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

#include <cstring>

namespace platform::ui {

namespace {

// One table row: the context and source text as Qt passes them to translate, and the UTF-8 text
// returned for them.
struct Word {
    const char* context;
    const char* source;
    const char* chinese;
};

// The texts Qt asks for by (context, source text).
constexpr Word words[] = {
    {"QPlatformTheme", "OK", "确定"},
    {"QPlatformTheme", "Cancel", "取消"},
    {"QPlatformTheme", "&OK", "确定(&O)"},
    {"QPlatformTheme", "&Cancel", "取消(&C)"},
    {"QPlatformTheme", "Reset", "重置"},
    {"QPlatformTheme", "Restore Defaults", "恢复默认"},

    {"QColorDialog", "Select Color", "选择颜色"},
    {"QColorDialog", "Hu&e:", "色调(&E)："},
    {"QColorDialog", "&Sat:", "饱和度(&S)："},
    {"QColorDialog", "&Val:", "亮度(&V)："},
    {"QColorDialog", "&Red:", "红(&R)："},
    {"QColorDialog", "&Green:", "绿(&G)："},
    {"QColorDialog", "Bl&ue:", "蓝(&U)："},
    {"QColorDialog", "A&lpha channel:", "透明度(&L)："},
    {"QColorDialog", "&HTML:", "&HTML："},
    {"QColorDialog", "&Basic colors", "基本颜色(&B)"},
    {"QColorDialog", "&Custom colors", "自定义颜色(&C)"},
    {"QColorDialog", "&Add to Custom Colors", "添加到自定义颜色(&A)"},
    {"QColorDialog", "&Pick Screen Color", "拾取屏幕颜色(&P)"},
    {"QColorDialog", "Cursor at %1, %2\nPress ESC to cancel", "光标位于 %1, %2\n按 ESC 取消"},

    {"QFontDialog", "Select Font", "选择字体"},
    {"QFontDialog", "&Font", "字体(&F)"},
    {"QFontDialog", "Font st&yle", "字形(&Y)"},
    {"QFontDialog", "&Size", "大小(&S)"},
    {"QFontDialog", "Effects", "效果"},
    {"QFontDialog", "Stri&keout", "删除线(&K)"},
    {"QFontDialog", "&Underline", "下划线(&U)"},
    {"QFontDialog", "Sample", "示例"},
    {"QFontDialog", "Wr&iting System", "书写系统(&I)"},

    {"QFontDatabase", "Normal", "常规"},
    {"QFontDatabase", "Regular", "常规"},
    {"QFontDatabase", "Bold", "粗体"},
    {"QFontDatabase", "Italic", "斜体"},
    {"QFontDatabase", "Oblique", "倾斜"},
    {"QFontDatabase", "Light", "细体"},
    {"QFontDatabase", "Demi Bold", "半粗体"},
    {"QFontDatabase", "Black", "黑体"},
    {"QFontDatabase", "Any", "任意"},
    {"QFontDatabase", "Latin", "拉丁文"},
    {"QFontDatabase", "Simplified Chinese", "简体中文"},
    {"QFontDatabase", "Traditional Chinese", "繁体中文"},
    {"QFontDatabase", "Symbol", "符号"},
};

class DialogWords : public QTranslator {
public:
    using QTranslator::QTranslator;
    // A QTranslator with no file loaded reports itself empty; this one carries its texts in the
    // table, so it always reports false.
    bool isEmpty() const override { return false; }
    // Searches the table linearly for an exact match of both context and source; disambiguation
    // and plural count are ignored. An empty QString tells Qt there is no translation here, so a
    // source missing from the table, such as Apply, falls back to other translators or the source
    // text.
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        // Guards strcmp against null pointers.
        if (!context || !source) return {};
        for (const Word& word : words)
            if (std::strcmp(word.context, context) == 0 && std::strcmp(word.source, source) == 0)
                return QString::fromUtf8(word.chinese);
        return {};
    }
};

} // namespace

void speak_chinese_in_standard_dialogs() {
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application there is nothing to own or receive the translator; a later call, once
    // one exists, installs it.
    if (!application) return;
    // Gone with an application that has ended, so a new one gets its own.
    static QPointer<DialogWords> installed;
    // Repeated calls while the application lives install nothing more.
    if (installed) return;
    // Owned by the application, so it lives exactly as long as the texts it
    // gives.
    installed = new DialogWords(application);
    // installTranslator is static and installs into the current application, the same one that
    // owns the translator.
    QCoreApplication::installTranslator(installed);
}

} // namespace platform::ui
