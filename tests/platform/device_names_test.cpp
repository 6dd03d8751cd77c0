#include "platform/device_names.hpp"

#include <gtest/gtest.h>

namespace ko::platform {
namespace {

struct NameCase {
    const char* name;
    bool device;
    int drive;  // when a device
    int format; // when a device; -1 for a naming that is not in the table
};

TEST(DeviceNames, TellsDevicesFromFiles) {
    const NameCase cases[] = {
        {"a:", true, 0, 0},
        {"A:", true, 0, 0},
        {"b:", true, 1, 0},
        {"b: 1.4=y", true, 1, 4},
        {"B:~~ 720=Y", true, 1, 3},
        {"a: 360=y", true, 0, 1},
        {"a: 1.44", false, 0, 0}, // not a format of the table: a file name
        {"a: notes.txt", false, 0, 0},
        {"/dev/fd0", true, 0, 0},
        {"/dev/rfd1", true, 1, 0},
        {"/dev/rfd1135ds18", true, 1, 4},
        {"/dev/fd096ds15", true, 0, 2},
        {"/dev/fd0135DS18", false, 0, 0}, // the second naming is compared exactly
        {"/dev/fd0u1440", false, 0, 0},   // the system's own floppy node: a file
        {"/dev/fd2", true, 1, 0},         // any digit but 0 is drive B:
        {"/dev/fd/63", false, 0, 0},      // a pipe of the shell, not a floppy
        {"/dev/fd/0", false, 0, 0},
        {"/dev/fd", false, 0, 0},
        {"/dev/rfd", false, 0, 0},
        {"/dev/fdx", false, 0, 0},
        {"x:", false, 0, 0},
        {"c:", false, 0, 0},
        {"ab:", false, 0, 0},
        {"a:1.4=y", false, 0, 0}, // no blank or "~" after the colon: a file name
        {"a", false, 0, 0},
        {"", false, 0, 0},
        {"/home/u/a:", false, 0, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_device_name(c.name), c.device);
        std::optional<DeviceName> parsed = parse_device_name(c.name);
        ASSERT_EQ(parsed.has_value(), c.device);
        if (!c.device) continue;
        EXPECT_EQ(parsed->drive, c.drive);
        EXPECT_EQ(parsed->format, c.format);
        EXPECT_EQ(parse_format_name(parsed->naming), c.format);
    }
}

TEST(DeviceNames, FormatsGiveTheirDiskSizes) {
    const std::uint64_t sizes[] = {327680, 368640, 1228800, 737280, 1474560};
    for (std::size_t i = 0; i < kFloppyFormats.size(); ++i) {
        EXPECT_EQ(format_disk_size(kFloppyFormats[i]), sizes[i]);
        EXPECT_EQ(media_type_of(kFloppyFormats[i].cylinders, kFloppyFormats[i].sectors_per_track),
                  kFloppyFormats[i].media_type);
    }
    EXPECT_EQ(media_type_of(80, 36), 0);
}

TEST(DeviceNames, SectorAddressesFollowTracksAndHeads) {
    struct Case {
        std::uint64_t position;
        int spt;
        SectorAddress expected;
    };
    const Case cases[] = {
        {0, 8, {0, 0, 1, 0}},
        {500, 8, {0, 0, 1, 500}},
        {512, 8, {0, 0, 2, 0}},
        {8 * 512, 8, {0, 1, 1, 0}},      // second track: other head
        {16 * 512 + 3, 8, {1, 0, 1, 3}}, // third track: next cylinder
        {1474559, 18, {79, 1, 18, 511}}, // last byte of a 1.44 MB disk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        SectorAddress a = sector_address(c.position, c.spt);
        EXPECT_EQ(a.cylinder, c.expected.cylinder);
        EXPECT_EQ(a.head, c.expected.head);
        EXPECT_EQ(a.sector, c.expected.sector);
        EXPECT_EQ(a.offset, c.expected.offset);
        EXPECT_EQ(sector_offset(a, c.spt), c.position - std::uint64_t(a.offset));
    }
}

} // namespace
} // namespace ko::platform
