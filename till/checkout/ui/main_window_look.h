// The till's own look: the window colour (the setting inface, a Windows RGB
// number), the faces of its picture buttons, the painted list header and
// status bar, and the colour dialog.
//
// Every window of the till paints its picture buttons with the two
// painters below: the narrow faces for the small arrow and picker buttons,
// the wide faces for the 125-pixel buttons of the main window and the
// buttons of the dialogs. Each painter renders the four state pictures
// (normal, hover, pressed, disabled) on a scratch drawing board, whose
// background shows through the faces' cut corners, and hands them to the
// button; the button's paint hook draws the picture of its state and
// renders it again should the button change size.
#pragma once

#include "platform/ui/picture_button.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace platform::ui { class ListModel; }

namespace till {

class DrawingBoard;
class StatusBar;

// Windows RGB numbers are 0x00BBGGRR.
QColor windows_colour(int rgb);
int windows_rgb(const QColor& colour);
// The text colour that reads on a background: white on dark colours, black
// on light ones.
QColor text_colour_on(const QColor& background);
// The contrast of two colours as people read text (1 for the same colour,
// 21 for black on white); captions need at least readable_contrast.
double contrast_ratio(const QColor& a, const QColor& b);
inline constexpr double readable_contrast = 3.0;

// The face bitmaps: narrow 33 x 22 (hover 33 x 23), wide 106 x 22 (hover
// 106 x 23); a #003C73 border whose four corner pixels are pure red.
enum class ButtonFace { Narrow, Wide };
QImage button_face(ButtonFace face, bool hover);

// The colour the painters leave out of the faces (Windows RGB 255, pure red).
inline constexpr int face_transparent_colour = 255;

// Paints `caption` on the button's four state pictures over the faces.
// `board` is the window's scratch board: it takes the button's size, its
// background shows where the faces hold `transparent_colour` (when
// `transparent` is set), and its font and text colour draw the caption.
void paint_button_skin(platform::ui::PictureButton& button, DrawingBoard& board, const QString& caption,
                       int transparent_colour = face_transparent_colour, bool transparent = true);
void paint_wide_button_skin(platform::ui::PictureButton& button, DrawingBoard& board, const QString& caption,
                            int transparent_colour = face_transparent_colour, bool transparent = true);

// The list's column titles, each centred in its slot, with a line after
// each shown column; hidden columns take no room.
void paint_list_header(DrawingBoard& board, const platform::ui::ListModel& list);
// The status bar's part texts, each at its part's left edge, with a line
// after each part.
void paint_status_bar(DrawingBoard& board, const StatusBar& bar);

// The colour dialog: `initial` and the answer are Windows RGB numbers; up to
// 16 custom colours are offered (missing ones are black). -1 when the
// dialog is cancelled. The program shows Qt's colour dialog; tests install
// their own chooser.
using ColourChooser = std::function<int(QWidget* owner, int initial, const std::vector<int>& custom)>;
int choose_colour(QWidget* owner, int initial, const std::vector<int>& custom = {});
// Installs a chooser and hands back the one it replaces; an empty chooser
// puts the dialog back.
ColourChooser set_colour_chooser(ColourChooser chooser);

} // namespace till
