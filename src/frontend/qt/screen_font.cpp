/*
 * Moves the screen font between the stored "Screen" values, ScreenFontValues and QFont. One table
 * maps each integer value name to its member, so reading and writing walk the same list.
 * make_screen_font builds the QFont to draw with, and drawn_font pins it to the face Qt resolved.
 * font_values_from takes a dialog's choice back into values, keeping the members Qt does not set.
 */
#include "frontend/qt/screen_font.hpp"

#include <QFontInfo>

#include <algorithm>
#include <cmath>

namespace ko::frontend {
namespace {

struct IntField {
    const char* name;
    // A pointer to member, so that one loop reaches any of the ten int members through v.*f.field.
    int ScreenFontValues::*field;
};

constexpr IntField int_fields[] = {
    {"DecPointSize", &ScreenFontValues::dec_point_size},
    {"Weight", &ScreenFontValues::weight},
    {"Italic", &ScreenFontValues::italic},
    {"Underline", &ScreenFontValues::underline},
    {"StrikeOut", &ScreenFontValues::strike_out},
    {"CharSet", &ScreenFontValues::char_set},
    {"OutPrecision", &ScreenFontValues::out_precision},
    {"ClipPrecision", &ScreenFontValues::clip_precision},
    {"Quality", &ScreenFontValues::quality},
    {"PitchAndFamily", &ScreenFontValues::pitch_and_family},
};

} // namespace

ScreenFontValues read_screen_font(SettingsPort& settings) {
    ScreenFontValues v;
    for (const auto& f : int_fields) {
        // A value that reads as missing keeps the member's default from the struct.
        if (auto d = settings.read_dword(kKeyScreen, f.name)) v.*f.field = static_cast<int>(*d);
    }
    if (auto face = settings.read_string(kKeyScreen, "FaceName")) {
        // An empty stored face is ignored, so the default face stays instead of a font with no
        // family.
        if (!face->empty()) v.face_name = *face;
    }
    return v;
}

void write_screen_font(SettingsPort& settings, const ScreenFontValues& values) {
    for (const auto& f : int_fields) {
        settings.write_dword(kKeyScreen, f.name, static_cast<std::uint32_t>(values.*f.field));
    }
    settings.write_string(kKeyScreen, "FaceName", values.face_name);
    settings.flush();
}

QFont make_screen_font(const ScreenFontValues& values) {
    QFont font(QString::fromStdString(values.face_name));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // A stored size of 0 or less (a damaged value) falls back to 10 points.
    font.setPointSizeF(values.dec_point_size > 0 ? values.dec_point_size / 10.0 : 10.0);
    font.setWeight(
        static_cast<QFont::Weight>(std::clamp(values.weight > 0 ? values.weight : 400, 100, 900)));
    font.setItalic(values.italic != 0);
    font.setUnderline(values.underline != 0);
    font.setStrikeOut(values.strike_out != 0);
    if (values.quality == 3) font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QFont drawn_font(const QFont& font) {
    QFont drawn = font;
    const QFontInfo info(font);
    drawn.setFamily(info.family());
    drawn.setStyleName(info.styleName());
    return drawn;
}

ScreenFontValues font_values_from(const QFont& font, const ScreenFontValues& previous) {
    ScreenFontValues v = previous;
    // Rounded, not truncated: 9.75 points × 10 = 97.5 gives 98.
    v.dec_point_size = static_cast<int>(std::lround(font.pointSizeF() * 10.0));
    v.weight = static_cast<int>(font.weight());
    v.italic = font.italic() ? 1 : 0;
    v.underline = font.underline() ? 1 : 0;
    v.strike_out = font.strikeOut() ? 1 : 0;
    v.face_name = font.family().toStdString();
    return v;
}

} // namespace ko::frontend
