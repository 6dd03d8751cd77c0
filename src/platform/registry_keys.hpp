#pragma once
#include "platform/registry.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ko::platform {

// The program's six keys under HKEY_CURRENT_USER.
constexpr std::string_view kKeyMDIWindow = "Software\\kowin\\MDIWindow";
constexpr std::string_view kKeyChildWindow = "Software\\kowin\\ChildWindow";
constexpr std::string_view kKeyScreen = "Software\\kowin\\Screen";
constexpr std::string_view kKeyPrinter = "Software\\kowin\\Printer";
constexpr std::string_view kKeyCursor = "Software\\kowin\\Cursor";
constexpr std::string_view kKeyRecentFiles = "Software\\kowin\\Recent File List";

// In the order start-up creates them.
constexpr std::array<std::string_view, 6> kProgramKeys{
    kKeyMDIWindow, kKeyChildWindow, kKeyRecentFiles, kKeyPrinter, kKeyScreen, kKeyCursor};

// Creates the six keys; true when all of them are in the file.
bool create_program_keys(Registry& reg);

constexpr std::uint32_t kShowNormal = 1;
constexpr std::uint32_t kShowMaximized = 3;
constexpr std::uint32_t kChildMaximized = 0x01000000; // the window style bit WS_MAXIMIZE

// Frame placement under MDIWindow: "Show" is 1 or 3 (anything else counts as 1); the normal
// rectangle in screen pixels where stored ("left", "top", "width", "height").
struct FramePlacement {
    std::uint32_t show = kShowNormal;
    std::optional<std::int32_t> left, top, width, height;
};

FramePlacement read_frame_placement(Registry& reg);
bool write_frame_placement(Registry& reg, std::uint32_t show, std::int32_t left, std::int32_t top,
                           std::int32_t width, std::int32_t height);

// ChildWindow "Show": kChildMaximized or 0 (anything else counts as 0).
std::uint32_t read_child_show(Registry& reg);
bool write_child_show(Registry& reg, std::uint32_t show);

// A font as the Screen and Printer keys hold it; the flag fields use their low byte.
struct FontSettings {
    std::uint32_t dec_point_size = 100; // tenths of a point
    std::uint32_t weight = 400;
    std::uint32_t italic = 0;
    std::uint32_t underline = 0;
    std::uint32_t strike_out = 0;
    std::uint32_t char_set = 1;
    std::uint32_t out_precision = 0;
    std::uint32_t clip_precision = 0;
    std::uint32_t quality = 0;
    std::uint32_t pitch_and_family = 0;
    std::string face_name = "Courier New";
};

FontSettings default_screen_font();  // 10 point Courier New
FontSettings default_printer_font(); // 12 point Courier New
FontSettings read_font(Registry& reg, std::string_view key, const FontSettings& defaults);
bool write_font(Registry& reg, std::string_view key, const FontSettings& font);

// Printer margins in hundredths of a millimetre; 0 when missing.
struct PrinterMargins {
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
PrinterMargins read_printer_margins(Registry& reg);
bool write_printer_margins(Registry& reg, const PrinterMargins& margins);

// Caret sizes in percent of the character cell.
struct CaretSizes {
    std::uint32_t insert_width = 99;
    std::uint32_t insert_height = 15;
    std::uint32_t replace_width = 99;
    std::uint32_t replace_height = 99;
};
CaretSizes read_caret_sizes(Registry& reg);
bool write_caret_sizes(Registry& reg, const CaretSizes& sizes);

// The recent-file list: at most 29 names, most recent first.
constexpr std::size_t kMaxRecentFiles = 29;
std::vector<std::string> read_recent_files(Registry& reg);

// Puts `name` first in the list, dropping an equal name further down (file names compare
// exactly) and the names beyond 29; writes only the entries that changed.
bool remember_recent_file(Registry& reg, std::string_view name);

} // namespace ko::platform
