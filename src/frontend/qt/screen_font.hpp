#pragma once
// The screen font of the text and hex windows, kept under "Screen" as the eleven values of
// a logical font. Values without a Qt meaning are kept as read and written back unchanged.

#include <QFont>
#include <string>

#include "frontend/qt/settings_port.hpp"

namespace ko::frontend {

struct ScreenFontValues {
    int dec_point_size = 100; // tenths of a point
    int weight = 400;         // 100..900
    int italic = 0;
    int underline = 0;
    int strike_out = 0;
    int char_set = 1;
    int out_precision = 0;
    int clip_precision = 0;
    int quality = 0; // 3 = not antialiased
    int pitch_and_family = 0;
    std::string face_name = "Courier New";
};

ScreenFontValues read_screen_font(SettingsPort& settings);
void write_screen_font(SettingsPort& settings, const ScreenFontValues& values);

// The font to draw with; a face that does not exist falls back to a fixed-pitch font.
QFont make_screen_font(const ScreenFontValues& values);
// `font` as it is drawn: the installed face and its style name in place of the face and weight
// asked for. The font dialog starts on it; given a face that is not installed, or a style by
// weight alone, it would pick another face or the first style it lists (often a slanted
// one), and confirming it unchanged would change the font.
QFont drawn_font(const QFont& font);
// The values of a font chosen in the font dialog; the size is kept in tenths, rounded, so
// that confirming the dialog again never shrinks it.
ScreenFontValues font_values_from(const QFont& font, const ScreenFontValues& previous);

} // namespace ko::frontend
