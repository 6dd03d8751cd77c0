#include "files/emergency_log.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "files_test_support.hpp"

namespace ko::files {
namespace {

using test::TempDir;
using Names = std::vector<std::string>;

timespec at(time_t seconds, long nanoseconds = 0) {
    timespec when{};
    when.tv_sec = seconds;
    when.tv_nsec = nanoseconds;
    return when;
}

// The record of a copy of `original` made at `stop`, the original last changed at `mtime`.
// The record points at the two names, which must outlive it.
EmergencyRecord record_of(const char* copy, const char* original, timespec stop,
                          std::optional<timespec> mtime = std::nullopt, std::uint64_t size = 0) {
    EmergencyRecord record;
    record.copy = copy;
    record.original = original;
    record.original_existed = mtime.has_value();
    if (mtime) record.original_mtime = *mtime;
    record.copy_size = size;
    record.stop_time = stop;
    return record;
}

std::string line_of(const EmergencyRecord& record) {
    char line[512];
    return std::string(line, format_emergency_line(line, sizeof line, record));
}

Names copies_of(const std::vector<EmergencyEntry>& entries) {
    Names names;
    for (const EmergencyEntry& entry : entries)
        names.push_back(entry.copy);
    return names;
}

void set_mtime(const std::string& path, timespec when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(EmergencyLog, LinesGoToTheStateDirectoryMadeWhenMissing) {
    TempDir dir;
    const std::string log = dir.file("state/kowin/emergency.log");
    EXPECT_TRUE(
        append_emergency_log(log.c_str(), record_of("/tmp/koabc123", "/home/u/a.txt",
                                                    at(1700000000, 5), at(1690000000, 7), 12)));
    EXPECT_TRUE(append_emergency_log(log.c_str(), record_of("/tmp/kodef456", "", at(1700000001))));
    EXPECT_EQ(test::read_file(log),
              "/tmp/koabc123\t/home/u/a.txt\t1690000000.000000007\t12\t1700000000.000000005\n"
              "/tmp/kodef456\n");
    EXPECT_FALSE(append_emergency_log("", record_of("/tmp/koabc123", "/a", at(1))));
}

TEST(EmergencyLog, PathFollowsXdgStateHomeThenHome) {
    const std::string state = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_STATE_HOME", "/var/state", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(emergency_log_path(), "/var/state/kowin/emergency.log");
    ::setenv("XDG_STATE_HOME", "relative", 1); // not absolute: ignored
    EXPECT_EQ(emergency_log_path(), "/home/u/.local/state/kowin/emergency.log");
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(emergency_log_path(), "");
    ::setenv("HOME", home.c_str(), 1);
    if (!state.empty()) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
}

// What a line says, written and read back: relative originals get the save's folder, names
// with TABs, line feeds and backslashes survive, a file that did not exist has no time.
TEST(EmergencyLog, LinesReadBackAsTheyWereWritten) {
    EmergencyRecord relative = record_of("/tmp/ko1", "sub/b.txt", at(200, 1), at(100, 999999999));
    relative.original_directory = "/work/here";
    const std::string odd_name = "/x/tab\there\nnew\\line";
    const EmergencyRecord odd =
        record_of("/tmp/ko\t2", odd_name.c_str(), at(300), std::nullopt, 4096);
    struct Case {
        const EmergencyRecord& record;
        std::string original;
        std::optional<time_t> mtime;
        std::uint64_t size;
    } cases[] = {{relative, "/work/here/sub/b.txt", 100, 0}, {odd, odd_name, std::nullopt, 4096}};
    for (const Case& c : cases) {
        std::string line = line_of(c.record);
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        line.pop_back();
        const std::optional<EmergencyEntry> entry = parse_emergency_line(line);
        ASSERT_TRUE(entry) << line;
        EXPECT_EQ(entry->copy, c.record.copy);
        EXPECT_EQ(entry->original, c.original);
        EXPECT_EQ(entry->original_mtime.has_value(), c.mtime.has_value());
        if (c.mtime) {
            EXPECT_EQ(entry->original_mtime->tv_sec, *c.mtime);
        }
        EXPECT_EQ(entry->copy_size, c.size);
        ASSERT_TRUE(entry->stop_time);
        EXPECT_EQ(entry->stop_time->tv_sec, c.record.stop_time.tv_sec);
        EXPECT_EQ(entry->stop_time->tv_nsec, c.record.stop_time.tv_nsec);
    }
    // A line too long for the buffer is not cut: nothing is written.
    char small[16];
    EXPECT_EQ(format_emergency_line(small, sizeof small, relative), 0u);
}

// Lines of earlier versions name only the copy; a line that is neither is skipped.
TEST(EmergencyLog, OldLinesAreReadAndMalformedOnesSkipped) {
    const std::optional<EmergencyEntry> old = parse_emergency_line("/tmp/koold12");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->copy, "/tmp/koold12");
    EXPECT_TRUE(old->original.empty());
    EXPECT_FALSE(old->stop_time);
    EXPECT_TRUE(parse_emergency_line("/tmp/ko1\t/a\t-\t5\t10.000000000"));
    // A later version's line with a field more is read by its first five.
    const std::optional<EmergencyEntry> later =
        parse_emergency_line("/tmp/ko1\t/a\t-\t5\t10.000000000\tmore");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->original, "/a");
    EXPECT_EQ(later->copy_size, 5u);
    for (const char* bad : {
             "",                                    // empty
             "/tmp/ko1\t/a\t-\t5",                  // a field missing
             "/tmp/ko1\ta\t-\t5\t10.000000000",     // relative original
             "\t/a\t-\t5\t10.000000000",            // no copy
             "/tmp/ko1\t/a\t-\tfive\t10.000000000", // size not a number
             "/tmp/ko1\t/a\t-\t5\t10",              // stop without nanoseconds
             "/tmp/ko1\t/a\t7.5\t5\t10.000000000",  // mtime cut short
             "/tmp/ko1\t/a\\q\t-\t5\t10.000000000", // unknown escape
             "/tmp/ko1\t/a\\\t-\t5\t10.000000000",  // escape at the end
             "/tmp/ko1\t/a\t-\t-5\t10.000000000",   // negative size
         }) {
        EXPECT_FALSE(parse_emergency_line(bad)) << bad;
    }
}

TEST(EmergencyLog, OnlyCopiesStillPresentAreListedAndKept) {
    TempDir dir;
    const std::string log = dir.file("emergency.log");
    const std::string kept = dir.file("ko000001");
    const std::string later = dir.file("ko000002");
    test::write_file(kept, "text");
    test::write_file(later, "more");
    // A later version's field stays when the log is rewritten.
    const std::string later_line = later + "\t/a.txt\t-\t4\t10.000000000\tmore\n";
    test::write_file(log, kept + "\n" + dir.file("ko_gone") + "\n" + "damaged\tline\n" +
                              later_line + kept + "\n" + dir.path() + "\n\n");
    EXPECT_EQ(copies_of(emergency_copies_present(log)), (Names{later, kept}));
    EXPECT_EQ(test::read_file(log), later_line + kept + "\n");
    const std::vector<EmergencyEntry> both = emergency_copies_present(log);
    EXPECT_EQ(both[0].original, "/a.txt");
    EXPECT_EQ(emergency_copies_message(both),
              "Emergency copies of an earlier run: " + later + " " + kept);
    EXPECT_EQ(emergency_copies_message({both[1]}), "Emergency copy of an earlier run: " + kept);
    EXPECT_EQ(emergency_copies_message({}), "");

    // Once the user removed them, the log goes too.
    std::filesystem::remove(kept);
    std::filesystem::remove(later);
    EXPECT_TRUE(emergency_copies_present(log).empty());
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_TRUE(emergency_copies_present(log).empty());
}

// A log that is no regular file (a folder, a FIFO without a writer, a link to /dev/zero) is
// no log: nothing is listed, nothing blocks or is read for ever, and it is left where it is.
// Copies are not logged into it either.
TEST(EmergencyLog, ALogThatIsNoRegularFileIsLeftAlone) {
    TempDir dir;
    const std::string folder = dir.file("folder.log");
    const std::string fifo = dir.file("fifo.log");
    const std::string zero = dir.file("zero.log");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string copy = dir.file("ko000001");
    test::write_file(copy, "text");
    for (const std::string& log : {folder, fifo, zero}) {
        SCOPED_TRACE(log);
        EXPECT_TRUE(emergency_copies_present(log).empty());
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(log)));
        EXPECT_TRUE(delete_emergency_copy(log, copy));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(log)));
        EXPECT_FALSE(append_emergency_log(log.c_str(), record_of(copy.c_str(), "/a.txt", at(1))));
    }
}

TEST(EmergencyLog, DeletingACopyRemovesItAndItsLine) {
    TempDir dir;
    const std::string log = dir.file("emergency.log");
    const std::string one = dir.file("ko000001");
    const std::string two = dir.file("ko000002");
    test::write_file(one, "1");
    test::write_file(two, "2");
    ASSERT_TRUE(append_emergency_log(log.c_str(), record_of(one.c_str(), "/a.txt", at(10))));
    ASSERT_TRUE(append_emergency_log(log.c_str(), record_of(two.c_str(), "/b.txt", at(11))));
    EXPECT_TRUE(delete_emergency_copy(log, one));
    EXPECT_FALSE(std::filesystem::exists(one));
    EXPECT_EQ(copies_of(emergency_copies_present(log)), Names{two});
    EXPECT_TRUE(delete_emergency_copy(log, two));
    EXPECT_FALSE(std::filesystem::exists(log));
}

// A copy is offered for its file when the file was not changed after the stop (or is gone);
// a file saved after the stop is the newer one.
TEST(EmergencyLog, ACopyIsNewerThanAFileLastChangedBeforeTheStop) {
    TempDir dir;
    const std::string file = dir.file("a.txt");
    const std::string copy = dir.file("ko000001");
    test::write_file(file, "old");
    test::write_file(copy, "new");
    EmergencyEntry entry;
    entry.copy = copy;
    entry.original = file;
    entry.stop_time = at(2000, 500);
    struct Case {
        std::optional<timespec> file_mtime; // none: the file is gone
        bool newer;
    } cases[] = {
        {at(1000), true},       {at(2000, 500), true}, // changed at the very stop
        {at(2000, 501), false}, {at(3000), false},     {std::nullopt, true},
    };
    for (const Case& c : cases) {
        if (c.file_mtime) {
            test::write_file(file, "old");
            set_mtime(file, *c.file_mtime);
        } else {
            std::filesystem::remove(file);
        }
        EXPECT_EQ(copy_newer_than_file(entry, file), c.newer)
            << (c.file_mtime ? c.file_mtime->tv_sec : -1);
    }
    // A line of an earlier version names no file.
    EmergencyEntry old;
    old.copy = copy;
    EXPECT_FALSE(copy_newer_than_file(old, file));
}

// Of several copies of one file the latest newer one is offered; a copy of another file, or
// one older than the file, is not.
TEST(EmergencyLog, TheLatestNewerCopyOfTheSameFileIsChosen) {
    TempDir dir;
    const std::string file = dir.file("a.txt");
    test::write_file(file, "text");
    set_mtime(file, at(1500));
    auto entry = [&](const std::string& copy, const std::string& original, time_t stop) {
        EmergencyEntry e;
        e.copy = copy;
        e.original = original;
        e.stop_time = at(stop);
        return e;
    };
    const std::vector<EmergencyEntry> entries = {
        entry("/tmp/ko_before", file, 1000),                    // older than the file
        entry("/tmp/ko_first", file, 2000),                     // newer
        entry("/tmp/ko_other", dir.file("b.txt"), 4000),        // another file
        entry("/tmp/ko_latest", dir.path() + "/./a.txt", 3000), // the same file, spelt apart
        entry("/tmp/ko_second", file, 2500),
    };
    const std::optional<EmergencyEntry> chosen = newer_copy_of(entries, file);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->copy, "/tmp/ko_latest");
    // Asked by a relative name from the file's folder, the same copy is found.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::optional<EmergencyEntry> relative = newer_copy_of(entries, "a.txt");
    std::filesystem::current_path(here);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->copy, "/tmp/ko_latest");
    set_mtime(file, at(5000));
    EXPECT_FALSE(newer_copy_of(entries, file));
}

} // namespace
} // namespace ko::files
