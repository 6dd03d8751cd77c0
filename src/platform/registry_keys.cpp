/*
 * Maps the program's settings (frame and child window state, screen and printer fonts, printer
 * margins, caret sizes and the recent-file list) onto named values under the keys of
 * registry_keys.hpp. Reads go through read_dword and read_string, so a value that is missing or
 * has another type yields the caller's default, field by field. Writes gather a group's values
 * into one array for write_values, so each group costs one rewrite of the file and gives one
 * status.
 */
#include "platform/registry_keys.hpp"

#include <cstdio>

namespace ko::platform {

namespace {

RegValue dword_value(std::string_view name, std::uint32_t number) {
    return RegValue{std::string(name), RegData{REG_DWORD, {}, number}};
}

RegValue string_value(std::string_view name, std::string_view text) {
    return RegValue{std::string(name), RegData{REG_SZ, std::string(text), 0}};
}

// A stored DWORD holds the int32's two's-complement bits, so fffffff6 reads as -10, matching the
// conversion in write_frame_placement.
std::optional<std::int32_t> read_int(Registry& reg, std::string_view key, std::string_view name) {
    std::optional<std::uint32_t> value = read_dword(reg, key, name);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value); // a frame left of the main screen is negative
}

std::string recent_value_name(std::size_t n) {
    return "File" + std::to_string(n);
}

} // namespace

bool create_program_keys(Registry& reg) {
    return create_keys(reg, kProgramKeys);
}

FramePlacement read_frame_placement(Registry& reg) {
    FramePlacement placement;
    std::uint32_t show = read_dword(reg, kKeyMDIWindow, "Show", kShowNormal);
    // Any stored Show other than 3, including a missing one, becomes 1.
    placement.show = show == kShowMaximized ? kShowMaximized : kShowNormal;
    // A missing rectangle value stays empty, so the caller can tell it from a stored zero.
    placement.left = read_int(reg, kKeyMDIWindow, "left");
    placement.top = read_int(reg, kKeyMDIWindow, "top");
    placement.width = read_int(reg, kKeyMDIWindow, "width");
    placement.height = read_int(reg, kKeyMDIWindow, "height");
    return placement;
}

bool write_frame_placement(Registry& reg, std::uint32_t show, std::int32_t left, std::int32_t top,
                           std::int32_t width, std::int32_t height) {
    // Show is stored as given; only reading narrows it to 1 or 3. A negative coordinate is stored
    // as its 32-bit pattern, so -10 becomes fffffff6.
    const RegValue values[] = {
        dword_value("Show", show),
        dword_value("left", std::uint32_t(left)),
        dword_value("top", std::uint32_t(top)),
        dword_value("width", std::uint32_t(width)),
        dword_value("height", std::uint32_t(height)),
    };
    return write_values(reg, kKeyMDIWindow, values);
}

std::uint32_t read_child_show(Registry& reg) {
    return read_dword(reg, kKeyChildWindow, "Show", 0) == kChildMaximized ? kChildMaximized : 0;
}

bool write_child_show(Registry& reg, std::uint32_t show) {
    return write_dword(reg, kKeyChildWindow, "Show", show);
}

FontSettings default_screen_font() {
    return FontSettings{};
}

FontSettings default_printer_font() {
    FontSettings font;
    font.dec_point_size = 120;
    return font;
}

FontSettings read_font(Registry& reg, std::string_view key, const FontSettings& defaults) {
    FontSettings f;
    // Each field falls back on its own, so a key holding only Weight=700 yields the defaults with
    // weight 700; a FaceName stored as a DWORD counts as missing.
    f.dec_point_size = read_dword(reg, key, "DecPointSize", defaults.dec_point_size);
    f.weight = read_dword(reg, key, "Weight", defaults.weight);
    f.italic = read_dword(reg, key, "Italic", defaults.italic);
    f.underline = read_dword(reg, key, "Underline", defaults.underline);
    f.strike_out = read_dword(reg, key, "StrikeOut", defaults.strike_out);
    f.char_set = read_dword(reg, key, "CharSet", defaults.char_set);
    f.out_precision = read_dword(reg, key, "OutPrecision", defaults.out_precision);
    f.clip_precision = read_dword(reg, key, "ClipPrecision", defaults.clip_precision);
    f.quality = read_dword(reg, key, "Quality", defaults.quality);
    f.pitch_and_family = read_dword(reg, key, "PitchAndFamily", defaults.pitch_and_family);
    f.face_name = read_string(reg, key, "FaceName", defaults.face_name);
    return f;
}

bool write_font(Registry& reg, std::string_view key, const FontSettings& f) {
    const RegValue values[] = {
        dword_value("DecPointSize", f.dec_point_size),
        dword_value("Weight", f.weight),
        dword_value("Italic", f.italic),
        dword_value("Underline", f.underline),
        dword_value("StrikeOut", f.strike_out),
        dword_value("CharSet", f.char_set),
        dword_value("OutPrecision", f.out_precision),
        dword_value("ClipPrecision", f.clip_precision),
        dword_value("Quality", f.quality),
        dword_value("PitchAndFamily", f.pitch_and_family),
        string_value("FaceName", f.face_name),
    };
    return write_values(reg, key, values);
}

PrinterMargins read_printer_margins(Registry& reg) {
    return PrinterMargins{read_dword(reg, kKeyPrinter, "MarginLeft", 0),
                          read_dword(reg, kKeyPrinter, "MarginTop", 0),
                          read_dword(reg, kKeyPrinter, "MarginRight", 0),
                          read_dword(reg, kKeyPrinter, "MarginBottom", 0)};
}

bool write_printer_margins(Registry& reg, const PrinterMargins& m) {
    const RegValue values[] = {
        dword_value("MarginLeft", m.left),
        dword_value("MarginTop", m.top),
        dword_value("MarginRight", m.right),
        dword_value("MarginBottom", m.bottom),
    };
    return write_values(reg, kKeyPrinter, values);
}

CaretSizes read_caret_sizes(Registry& reg) {
    CaretSizes defaults;
    return CaretSizes{read_dword(reg, kKeyCursor, "InsertWidth", defaults.insert_width),
                      read_dword(reg, kKeyCursor, "InsertHeight", defaults.insert_height),
                      read_dword(reg, kKeyCursor, "ReplaceWidth", defaults.replace_width),
                      read_dword(reg, kKeyCursor, "ReplaceHeight", defaults.replace_height)};
}

bool write_caret_sizes(Registry& reg, const CaretSizes& s) {
    const RegValue values[] = {
        dword_value("InsertWidth", s.insert_width),
        dword_value("InsertHeight", s.insert_height),
        dword_value("ReplaceWidth", s.replace_width),
        dword_value("ReplaceHeight", s.replace_height),
    };
    return write_values(reg, kKeyCursor, values);
}

std::vector<std::string> read_recent_files(Registry& reg) {
    std::uint32_t count = read_dword(reg, kKeyRecentFiles, "FileCount", 0);
    // A FileCount above 29 is cut to 29.
    if (count > kMaxRecentFiles) count = kMaxRecentFiles;
    std::vector<std::string> names;
    for (std::size_t n = 1; n <= count; ++n) {
        std::optional<RegData> data = read_value(reg, kKeyRecentFiles, recent_value_name(n));
        // Entries that are missing, empty or not strings are skipped without renumbering:
        // FileCount 3 with File2 missing gives the names of File1 and File3.
        if (data && data->type == REG_SZ && !data->text.empty()) names.push_back(data->text);
    }
    return names;
}

bool remember_recent_file(Registry& reg, std::string_view name) {
    if (name.empty()) return false;
    std::uint32_t stored_count = read_dword(reg, kKeyRecentFiles, "FileCount", 0);
    // A stored count of 29 or more is read as 29.
    std::size_t count = stored_count > kMaxRecentFiles - 1 ? kMaxRecentFiles : stored_count;
    std::vector<std::string> old_names(count);
    for (std::size_t n = 1; n <= count; ++n)
        old_names[n - 1] = read_string(reg, kKeyRecentFiles, recent_value_name(n), "");

    // The new name goes first, and the old names follow in order, leaving out empties and the name
    // itself, until 29 are kept. Old a,b,c plus b gives b,a,c; with 29 old names and a new one,
    // the 29th old name falls off.
    std::vector<std::string> names{std::string(name)};
    for (const std::string& old : old_names) {
        if (names.size() == kMaxRecentFiles) break;
        if (!old.empty() && old != name) names.push_back(old);
    }
    std::vector<RegValue> changes;
    // Only positions whose text changed are written: for b,a,c over a,b,c, that is File1 and
    // File2, while File3 stays.
    for (std::size_t n = 1; n <= names.size(); ++n) {
        if (n > old_names.size() || old_names[n - 1] != names[n - 1])
            changes.push_back(string_value(recent_value_name(n), names[n - 1]));
    }
    // FileCount is written only when the length changes; entries beyond a shorter new count stay
    // in the file but are not read.
    if (names.size() != stored_count)
        changes.push_back(dword_value("FileCount", std::uint32_t(names.size())));
    // Remembering the name that is already first, with no empty entries, changes nothing and
    // writes nothing.
    if (changes.empty()) return true;
    return write_values(reg, kKeyRecentFiles, changes);
}

} // namespace ko::platform
