#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ko::platform {

// The five floppy formats a drive can be opened with. Every format has two heads and
// 512-byte sectors; the disk size is cylinders x sectors per track x 1024 bytes.
struct FloppyFormat {
    std::string_view naming;     // first naming, after "a:", compared without regard to case
    std::string_view alt_naming; // second naming, after "/dev/fd0", compared exactly
    int cylinders = 0;
    int sectors_per_track = 0;
    int gap_length = 0;
    int media_type = 0; // disk-geometry media type the drive must report
};

constexpr int kSectorBytes = 512;
constexpr int kHeads = 2;

constexpr std::array<FloppyFormat, 5> kFloppyFormats{{
    {"320=y", "48ds16", 40, 8, 42, 7},   // 5.25-inch 320 KB; also the empty name
    {"360=y", "48ds9", 40, 9, 42, 6},    // 5.25-inch 360 KB
    {"1.2=y", "96ds15", 80, 15, 42, 1},  // 5.25-inch 1.2 MB
    {"720=y", "135ds9", 80, 9, 27, 5},   // 3.5-inch 720 KB
    {"1.4=y", "135ds18", 80, 18, 27, 2}, // 3.5-inch 1.44 MB
}};

// Bytes on a disk of the given format.
constexpr std::uint64_t format_disk_size(const FloppyFormat& f) {
    return std::uint64_t(f.cylinders) * std::uint64_t(f.sectors_per_track) * kHeads * kSectorBytes;
}

// True for the names that open a floppy drive instead of a file: "a:" or "b:" (either case)
// alone or followed by blanks or "~" and a format name of the table, and "/dev/fd" or
// "/dev/rfd" followed directly by a digit and optionally a format name. "/dev/fd/63" is the
// descriptor directory and "a: notes" a file name: both are ordinary files.
bool is_device_name(std::string_view name);

// A device name taken apart.
struct DeviceName {
    int drive = 0;           // 0 = A:, 1 = B:
    std::string_view naming; // the format name, possibly empty
    int format = 0;          // index into kFloppyFormats
};

// Drive and format of a device name; none when `name` is not a device name.
std::optional<DeviceName> parse_device_name(std::string_view name);

// Index into kFloppyFormats for a format name (either naming); none for an unknown name.
std::optional<int> parse_format_name(std::string_view naming);

// Media type of a disk with these dimensions, 0 when it is none of the five formats.
int media_type_of(int cylinders, int sectors_per_track);

// Where a byte of the disk lies: sector counts from 1 inside the track.
struct SectorAddress {
    int cylinder = 0;
    int head = 0;
    int sector = 1;
    int offset = 0; // byte inside the sector
};

SectorAddress sector_address(std::uint64_t position, int sectors_per_track);

// Byte offset of the first byte of a sector on the disk (the inverse of sector_address).
std::uint64_t sector_offset(const SectorAddress& address, int sectors_per_track);

} // namespace ko::platform
