#include "platform/device_names.hpp"

#include "platform/ascii_text.hpp"

namespace ko::platform {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "/dev/fd" or "/dev/rfd" with the drive digit right behind it; the prefix length or 0.
std::size_t floppy_path_prefix(std::string_view name) {
    for (std::string_view prefix : {std::string_view("/dev/fd"), std::string_view("/dev/rfd")}) {
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
            is_digit(name[prefix.size()]))
            return prefix.size();
    }
    return 0;
}

} // namespace

bool is_device_name(std::string_view name) {
    return parse_device_name(name).has_value();
}

namespace {

// A drive with its format name, when the name is one of the table; any other text after the drive
// makes the whole name an ordinary file name ("a: notes.txt", "/dev/fd0u1440").
std::optional<DeviceName> drive_with_format(int drive, std::string_view naming) {
    std::optional<int> format = parse_format_name(naming);
    if (!format) return std::nullopt;
    return DeviceName{drive, naming, *format};
}

} // namespace

std::optional<DeviceName> parse_device_name(std::string_view name) {
    if (std::size_t prefix = floppy_path_prefix(name); prefix != 0) {
        // Second naming: the digit picks the drive ("0" is A:, any other B:).
        return drive_with_format(name[prefix] == '0' ? 0 : 1, name.substr(prefix + 1));
    }
    // On this system "c:" or "x: y" are legal file names, so only the two floppy letters count.
    if (name.size() < 2 || name[1] != ':') return std::nullopt;
    char letter = ascii_lower(name[0]);
    if (letter != 'a' && letter != 'b') return std::nullopt;
    if (name.size() > 2 && name[2] != ' ' && name[2] != '~') return std::nullopt;
    std::size_t rest = 2;
    while (rest < name.size() && (name[rest] == ' ' || name[rest] == '~'))
        ++rest;
    return drive_with_format(letter - 'a', name.substr(rest));
}

std::optional<int> parse_format_name(std::string_view naming) {
    if (naming.empty()) return 0;
    for (std::size_t i = 0; i < kFloppyFormats.size(); ++i) {
        if (equal_no_case(naming, kFloppyFormats[i].naming) ||
            naming == kFloppyFormats[i].alt_naming)
            return int(i);
    }
    return std::nullopt;
}

int media_type_of(int cylinders, int sectors_per_track) {
    for (const FloppyFormat& f : kFloppyFormats)
        if (f.cylinders == cylinders && f.sectors_per_track == sectors_per_track)
            return f.media_type;
    return 0;
}

SectorAddress sector_address(std::uint64_t position, int sectors_per_track) {
    std::uint64_t sector = position / kSectorBytes;
    std::uint64_t track = sector / std::uint64_t(sectors_per_track);
    SectorAddress a;
    a.sector = int(sector % std::uint64_t(sectors_per_track)) + 1;
    a.head = int(track % kHeads);
    a.cylinder = int(track / kHeads);
    a.offset = int(position % kSectorBytes);
    return a;
}

std::uint64_t sector_offset(const SectorAddress& a, int sectors_per_track) {
    return ((std::uint64_t(a.cylinder) * kHeads + std::uint64_t(a.head)) *
                std::uint64_t(sectors_per_track) +
            std::uint64_t(a.sector - 1)) *
           kSectorBytes;
}

} // namespace ko::platform
