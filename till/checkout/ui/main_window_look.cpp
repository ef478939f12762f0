/*
 * Paints the till's own look. It converts Windows RGB numbers to and from QColor, picks readable
 * text colours, and draws the button faces and their state pictures. It also paints the list
 * header and status bar and runs the colour dialog. The four face bitmaps are built once and
 * cached. The paint functions turn a face and a caption into four state pictures on the scratch
 * board and give the button a hook that renders again at any new size. choose_colour goes through
 * a replaceable chooser so that an installed chooser can stand in for Qt's dialog.
 */
#include "till/checkout/ui/main_window_look.h"

#include "platform/ui/core/list_model.h"
#include "platform/ui/dialog_words.h"
#include "till/checkout/header_slots.h"
#include "till/checkout/ui/drawing_board.h"

#include <QColorDialog>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace till {

namespace {

using platform::ui::PictureButton;

// Blends channel by channel with t clamped to 0..1 and rounds half up. For example, from 0xFF to
// 0xED at t = 0.5 gives 255 − 9 + 0.5 = 246.5, which truncates to 246.
QColor mix(const QColor& from, const QColor& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

// Gives position i of n steps as 0..1, and 0 when n ≤ 1 to avoid dividing by zero. For example, i
// = 10 and n = 21 give 0.5.
double fraction(int i, int n) { return n > 1 ? static_cast<double>(i) / (n - 1) : 0.0; }

// A face: a light centre running down from white to grey, edge bands a
// shade darker, a dark blue border and red corners that painters leave out.
QImage make_normal_face(int width, int height) {
    // Only the inside is painted: row 0, the last row and the outer columns stay unset until
    // draw_frame fills them.
    QImage face(width, height, QImage::Format_RGB32);
    const int rows = height - 2;
    for (int y = 1; y <= rows; ++y) {
        const int row = y - 1;
        QColor centre;
        // At height 22 there are rows = 20. Rows 0 to 17 blend with row/17, reaching the grey at
        // row 17; rows 18 and 19 take the two fixed colours.
        if (row == rows - 2) centre = QColor(0xE4, 0xE2, 0xDA);
        else if (row == rows - 1) centre = QColor(0xE3, 0xE0, 0xD8);
        else centre = mix(QColor(0xFF, 0xFF, 0xFF), QColor(0xED, 0xEC, 0xE7), fraction(row, rows - 2));
        const QColor band = mix(QColor(0xFC, 0xFB, 0xFA), QColor(0xE6, 0xE3, 0xDC), fraction(row, rows));
        for (int x = 1; x < width - 1; ++x) {
            // Columns 1–2 and width−3 to width−2 form the two-pixel bands just inside the border.
            const bool edge = x <= 2 || x >= width - 3;
            face.setPixelColor(x, y, edge ? band : centre);
        }
    }
    return face;
}

// The hover face: the same light centre inside an orange rim, pale at the
// top and deep at the bottom.
QImage make_hover_face(int width, int height) {
    QImage face(width, height, QImage::Format_RGB32);
    const int rows = height - 2;
    const QColor top[2] = {QColor(0xFF, 0xF0, 0xCF), QColor(0xFD, 0xEB, 0xC5)};
    const QColor bottom[2] = {QColor(0xE7, 0x9F, 0x13), QColor(0xE6, 0x9B, 0x09)};
    for (int y = 1; y <= rows; ++y) {
        const int row = y - 1;
        QColor across;
        bool rim_row = true;
        // At height 23 there are rows = 21. Rows 0–1 take the top colours and rows 19–20 the
        // bottom ones. In between, t = (row−2)/16 runs from 0 to 1; for rim rows t falls outside
        // that range but mix clamps it.
        if (row < 2) across = top[row];
        else if (row >= rows - 2) across = bottom[row - (rows - 2)];
        else rim_row = false;
        const double t = fraction(row - 2, rows - 4);
        const QColor centre = mix(QColor(0xFC, 0xFC, 0xFB), QColor(0xEC, 0xEC, 0xE7), t);
        // The side rim runs from the second top colour to the first bottom colour, joining the top
        // and bottom bands.
        const QColor rim = mix(top[1], bottom[0], t);
        for (int x = 1; x < width - 1; ++x) {
            const bool edge = x <= 2 || x >= width - 3;
            face.setPixelColor(x, y, rim_row ? across : (edge ? rim : centre));
        }
    }
    return face;
}

// The frame is drawn after the face is made. The corners are set to pure red last, the colour that
// render_state cuts out by default.
void draw_frame(QImage& face) {
    const QColor border(0x00, 0x3C, 0x73);
    const int w = face.width(), h = face.height();
    for (int x = 0; x < w; ++x) {
        face.setPixelColor(x, 0, border);
        face.setPixelColor(x, h - 1, border);
    }
    for (int y = 0; y < h; ++y) {
        face.setPixelColor(0, y, border);
        face.setPixelColor(w - 1, y, border);
    }
    const QColor red(0xFF, 0x00, 0x00);
    face.setPixelColor(0, 0, red);
    face.setPixelColor(w - 1, 0, red);
    face.setPixelColor(0, h - 1, red);
    face.setPixelColor(w - 1, h - 1, red);
}

const QImage& stored_face(ButtonFace kind, bool hover) {
    // The faces are built on the first call only. The index is 2 for wide plus 1 for hover: narrow
    // normal 0, narrow hover 1, wide normal 2, wide hover 3.
    static const std::array<QImage, 4> faces = [] {
        std::array<QImage, 4> made;
        const int widths[2] = {33, 106};
        for (int k = 0; k < 2; ++k) {
            made[static_cast<std::size_t>(k * 2)] = make_normal_face(widths[k], 22);
            made[static_cast<std::size_t>(k * 2 + 1)] = make_hover_face(widths[k], 23);
            draw_frame(made[static_cast<std::size_t>(k * 2)]);
            draw_frame(made[static_cast<std::size_t>(k * 2 + 1)]);
        }
        return made;
    }();
    return faces[static_cast<std::size_t>((kind == ButtonFace::Wide ? 2 : 0) + (hover ? 1 : 0))];
}

// What a painter needs to draw a state picture again at another size.
struct ButtonSkin {
    ButtonFace face = ButtonFace::Narrow;
    QString caption;
    QColor background;
    QColor text;
    QFont font;
    int transparent_colour = face_transparent_colour;
    bool transparent = true;
};

// One state picture: the face stretched over the whole picture with the
// transparent colour left out, and the caption centred, cut to whole pixels.
QPixmap render_state(const ButtonSkin& skin, QSize size, PictureButton::State state) {
    // The size is kept at least 1 × 1 so the pixmap is never null.
    size = size.expandedTo(QSize(1, 1));
    QPixmap picture(size);
    picture.fill(skin.background);

    // The face is converted to ARGB32 so that cut pixels can become fully transparent. Only the
    // low 24 bits are compared, so alpha is ignored. Pressed and Disabled use the normal face,
    // since only Hover picks another face.
    QImage face = stored_face(skin.face, state == PictureButton::Hover).convertToFormat(QImage::Format_ARGB32);
    if (skin.transparent) {
        const QRgb cut = windows_colour(skin.transparent_colour).rgb();
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if ((face.pixel(x, y) & 0xFFFFFF) == (cut & 0xFFFFFF)) face.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The face is stretched to the picture's size, so a 22-row face also fills a taller button.
    // The cut corners show the board background filled in above.
    painter.drawImage(QRect(QPoint(0, 0), size), face);

    painter.setFont(skin.font);
    painter.setPen(skin.text);
    const QFontMetrics metrics(skin.font);
    const int text_width = metrics.horizontalAdvance(skin.caption);
    const int text_height = metrics.height();
    // Integer centring: a 106-pixel picture with 60-pixel text gives x = 23. drawText takes the
    // baseline, hence adding the ascent.
    const int x = (size.width() - text_width) / 2;
    const int y = (size.height() - text_height) / 2;
    painter.drawText(QPoint(x, y + metrics.ascent()), skin.caption);
    return picture;
}

void paint_skin(PictureButton& button, DrawingBoard& board, const QString& caption, int transparent_colour,
                bool transparent, ButtonFace face) {
    ButtonSkin skin;
    skin.face = face;
    skin.caption = caption;
    skin.background = board.background();
    // The caption sits on the light face, not on the window colour: a board
    // whose text colour would vanish on the face gets one that shows.
    const QImage& stored = stored_face(face, false);
    // The centre pixel of the normal face stands for the colour behind the caption. White board
    // text on that near-white face falls below readable_contrast, so the caption turns black.
    const QColor face_colour = stored.pixelColor(stored.width() / 2, stored.height() / 2);
    skin.text = contrast_ratio(board.textColour(), face_colour) >= readable_contrast ? board.textColour()
                                                                                     : text_colour_on(face_colour);
    skin.font = board.font();
    skin.transparent_colour = transparent_colour;
    skin.transparent = transparent;

    // Each state is drawn on a freshly cleared board canvas, then copied out, so the four pictures
    // do not share pixels.
    board.setBoardSize(button.size());
    std::array<QPixmap, 4> pictures;
    for (PictureButton::State state :
         {PictureButton::Normal, PictureButton::Hover, PictureButton::Pressed, PictureButton::Disabled}) {
        board.clear();
        QPainter painter(&board.canvas());
        painter.drawPixmap(0, 0, render_state(skin, button.size(), state));
        painter.end();
        // Indexing by State assumes Normal, Hover, Pressed and Disabled are 0 to 3 in that order,
        // matching the setPictures arguments.
        pictures[state] = board.canvas().copy();
    }
    board.update();

    button.setText(caption);
    button.setPictures(pictures[0], pictures[1], pictures[2], pictures[3]);
    // The skin is captured by value, so the hook can render at a new size without the board.
    button.setPainter([skin](QPainter& painter, const PictureButton& shown, PictureButton::State state) {
        QPixmap picture = shown.pictureFor(state);
        if (picture.size() != shown.size()) picture = render_state(skin, shown.size(), state);
        painter.drawPixmap(0, 0, picture);
    });
}

// The chooser stays empty until set_colour_chooser installs one.
ColourChooser& chooser_slot() {
    static ColourChooser chooser;
    return chooser;
}

int dialog_chooser(QWidget* owner, int initial, const std::vector<int>& custom) {
    // Up to 16 Qt custom slots are filled. Slots past the end of `custom` get 0, which is black.
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
        QColorDialog::setCustomColor(
            i, windows_colour(i < static_cast<int>(custom.size()) ? custom[static_cast<std::size_t>(i)] : 0));
    platform::ui::speak_chinese_in_standard_dialogs();
    QColorDialog dialog(windows_colour(initial), owner);
    if (dialog.exec() != QDialog::Accepted) return -1;
    // A cancelled dialog gives -1; otherwise the answer is converted back to Windows RGB.
    return windows_rgb(dialog.selectedColor());
}

} // namespace

// The bytes are 0x00BBGGRR. For example, 255 = 0x0000FF gives pure red.
QColor windows_colour(int rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

int windows_rgb(const QColor& colour) { return colour.red() | (colour.green() << 8) | (colour.blue() << 16); }

// Uses weighted luminance with a threshold of 140. Pure red gives 0.299 × 255 ≈ 76, which is dark,
// so the text is white.
QColor text_colour_on(const QColor& background) {
    const double luminance = 0.299 * background.red() + 0.587 * background.green() + 0.114 * background.blue();
    return luminance < 140 ? QColor(Qt::white) : QColor(Qt::black);
}

// Uses the sRGB relative luminance of WCAG. Black on white gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast_ratio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage button_face(ButtonFace face, bool hover) { return stored_face(face, hover); }

void paint_button_skin(PictureButton& button, DrawingBoard& board, const QString& caption, int transparent_colour,
                       bool transparent) {
    paint_skin(button, board, caption, transparent_colour, transparent, ButtonFace::Narrow);
}

void paint_wide_button_skin(PictureButton& button, DrawingBoard& board, const QString& caption, int transparent_colour,
                            bool transparent) {
    paint_skin(button, board, caption, transparent_colour, transparent, ButtonFace::Wide);
}

// Slot positions and titles come from header_slots. Each title is centred and a separator line is
// drawn at the slot's right edge.
void paint_list_header(DrawingBoard& board, const platform::ui::ListModel& list) {
    board.clear();
    QPainter painter(&board.canvas());
    painter.setFont(board.font());
    painter.setPen(board.textColour());
    const int height = board.height();
    for (const HeaderSlot& slot : header_slots(list)) {
        painter.drawText(QRect(slot.x, 0, slot.width, height), Qt::AlignCenter, QString::fromStdString(slot.title));
        const int x = slot.x + slot.width;
        painter.drawLine(x, 0, x, height);
    }
    painter.end();
    board.update();
}

// Same drawing as the header, but each text starts at its part's left edge.
void paint_status_bar(DrawingBoard& board, const StatusBar& bar) {
    board.clear();
    QPainter painter(&board.canvas());
    painter.setFont(board.font());
    painter.setPen(board.textColour());
    const int height = board.height();
    for (const HeaderSlot& slot : status_slots(bar.parts())) {
        painter.drawText(QRect(slot.x, 0, slot.width, height), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(slot.title));
        const int x = slot.x + slot.width;
        painter.drawLine(x, 0, x, height);
    }
    painter.end();
    board.update();
}

// An installed chooser takes precedence; with none, Qt's dialog is shown.
int choose_colour(QWidget* owner, int initial, const std::vector<int>& custom) {
    const ColourChooser& chooser = chooser_slot();
    return chooser ? chooser(owner, initial, custom) : dialog_chooser(owner, initial, custom);
}

// The old chooser is handed back so a test can put it back. An empty chooser makes choose_colour
// fall back to the dialog.
ColourChooser set_colour_chooser(ColourChooser chooser) { return std::exchange(chooser_slot(), std::move(chooser)); }

} // namespace till
