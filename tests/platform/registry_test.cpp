/*
 * Tests a registry store kept as a text file in the layout of a registry editor export. Most tests
 * write through one Registry handle and read back through a freshly opened one, so what they check
 * is what reached the file. Each test gets its own scratch directory, and fresh() opens
 * kowin/registry inside it. EnvGuard sets the environment that the path lookup reads. Other cases
 * cover typed values, defaults, damaged files, save counts seen through inotify renames, lock
 * timeouts, sharing between handles and the recent-files list.
 */
#include "platform/registry.hpp"
#include "platform/registry_keys.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ko::platform {
namespace {

namespace fs = std::filesystem;

// Creates the parent directories first, so a test can place a file before any registry call has
// made kowin/. Binary mode keeps a "\r\n" exactly as the test wrote it.
void put_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class RegistryTest : public ::testing::Test {
  protected:
    // Only the path is computed here and nothing is created, so a test can still check that the
    // file does not exist.
    void SetUp() override {
        dir = scratch.path();
        file = dir / "kowin" / "registry";
    }
    // Each call gives a new handle on the same path, so its values come from the file rather than
    // from what an earlier handle holds in memory.
    Registry fresh() { return open_registry(file.string()); }

    ::ko::testing::TempDir scratch;
    fs::path dir;
    fs::path file;
};

// Sets or clears an environment variable for one scope.
class EnvGuard {
  public:
    // Only the name pointer is kept, so it must outlive the guard; the literals used here do. The
    // old value goes into an optional, so an unset variable stays distinct from an empty one.
    EnvGuard(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores the exact earlier state: the variable is set again if it had a value, and removed
    // if it had none.
    ~EnvGuard() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// XDG_CONFIG_HOME is used only when it is an absolute path; an empty or relative one falls back to
// HOME/.config. With HOME unset or empty, the result is an empty path.
TEST(RegistryPath, FollowsTheConfigDirectory) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/kowin/registry"},
        {nullptr, "/home/u", "/home/u/.config/kowin/registry"},
        {"", "/home/u", "/home/u/.config/kowin/registry"},
        {"relative", "/home/u", "/home/u/.config/kowin/registry"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The guards live inside the loop, so each case puts the environment back before the next
        // one starts.
        EnvGuard xdg("XDG_CONFIG_HOME", c.xdg);
        EnvGuard home("HOME", c.home);
        EXPECT_EQ(registry_file_path(), c.expected);
    }
}

TEST_F(RegistryTest, ValuesComeBackWithTheirTypes) {
    Registry reg = fresh();
    ASSERT_TRUE(create_key(reg, kKeyScreen));
    EXPECT_TRUE(write_string(reg, kKeyScreen, "FaceName", "Lucida \"Sans\" \\ Typewriter"));
    EXPECT_TRUE(write_dword(reg, kKeyMDIWindow, "Show", 3));
    EXPECT_TRUE(write_string(reg, kKeyRecentFiles, "File1", "/tmp/odd\nname\r.txt"));
    EXPECT_TRUE(write_string(reg, kKeyRecentFiles, "File2", std::string("cut\0here", 8)));

    Registry again = fresh();
    std::optional<RegData> face = read_value(again, kKeyScreen, "FaceName");
    ASSERT_TRUE(face.has_value());
    EXPECT_EQ(face->type, REG_SZ);
    // c_str() makes the comparison stop at the first NUL, matching how the value reads back.
    EXPECT_EQ(std::string(face->text.c_str()), "Lucida \"Sans\" \\ Typewriter");
    // Key and value names spelled in other cases find the same value, so names match without
    // regard to case.
    std::optional<RegData> show = read_value(again, "software\\KOWIN\\mdiwindow", "SHOW");
    ASSERT_TRUE(show.has_value());
    EXPECT_EQ(show->type, REG_DWORD);
    EXPECT_EQ(show->number, 3u);
    EXPECT_EQ(read_string(again, kKeyRecentFiles, "File1", ""), "/tmp/odd\nname\r.txt");
    EXPECT_EQ(read_string(again, kKeyRecentFiles, "File2", ""), "cut");
    // A value of the other type counts as missing.
    EXPECT_EQ(read_dword(again, kKeyScreen, "FaceName", 7), 7u);
    EXPECT_EQ(read_string(again, kKeyMDIWindow, "Show", "none"), "none");
    EXPECT_FALSE(read_value(again, kKeyScreen, "Weight").has_value());
    EXPECT_FALSE(read_value(again, "Software\\other", "Show").has_value());

    // In the file, quotes and backslashes are escaped with a backslash, and a DWORD is written as
    // eight hex digits.
    std::string text = ::ko::testing::read_file(file);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\kowin\\Screen]\n"
                        "\"FaceName\"=\"Lucida \\\"Sans\\\" \\\\ Typewriter\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Show\"=dword:00000003\n"), std::string::npos) << text;
}

TEST_F(RegistryTest, EmptyRegistryGivesTheDefaults) {
    Registry reg = fresh();
    FramePlacement frame = read_frame_placement(reg);
    EXPECT_EQ(frame.show, kShowNormal);
    // None of the four coordinates may be non-zero.
    EXPECT_FALSE(frame.left || frame.top || frame.width || frame.height);
    EXPECT_EQ(read_child_show(reg), 0u);
    FontSettings screen = read_font(reg, kKeyScreen, default_screen_font());
    EXPECT_EQ(screen.face_name, "Courier New");
    EXPECT_EQ(screen.dec_point_size, 100u);
    EXPECT_EQ(screen.weight, 400u);
    EXPECT_EQ(screen.char_set, 1u);
    EXPECT_EQ(read_font(reg, kKeyPrinter, default_printer_font()).dec_point_size, 120u);
    CaretSizes caret = read_caret_sizes(reg);
    EXPECT_EQ(caret.insert_width, 99u);
    EXPECT_EQ(caret.insert_height, 15u);
    EXPECT_EQ(caret.replace_width, 99u);
    EXPECT_EQ(caret.replace_height, 99u);
    PrinterMargins margins = read_printer_margins(reg);
    EXPECT_EQ(margins.left + margins.top + margins.right + margins.bottom, 0u);
    EXPECT_TRUE(read_recent_files(reg).empty());
    EXPECT_FALSE(fs::exists(file)); // reading creates nothing
}

// The names a change of `dir` put in place by a rename, as inotify reports them.
std::vector<std::string> renamed_into(int watch_fd) {
    // Drains the non-blocking descriptor: read returns -1 once no events are left, which ends the
    // loop. Each event header is followed by len bytes of name, so the cursor steps by the header
    // size plus len. Only IN_MOVED_TO events that carry a name are kept.
    std::vector<std::string> names;
    // The alignment makes the cast of buffer offsets to inotify_event land on a properly aligned
    // header.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(watch_fd, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0) names.emplace_back(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return names;
}

// Each save shows up as one rename onto "registry" in the watched directory, so counting those
// renames counts the saves.
TEST_F(RegistryTest, TheFirstStartWritesTheFileOnce) {
    // The directory must exist before the watch can be added to it.
    fs::create_directories(file.parent_path());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, file.parent_path().c_str(), IN_MOVED_TO), 0);
    Registry reg = fresh();
    ASSERT_TRUE(create_program_keys(reg));
    const std::vector<std::string> first = renamed_into(watch);
    // Creating all the program keys on the first start costs exactly one save, not one per key.
    EXPECT_EQ(std::count(first.begin(), first.end(), "registry"), 1);
    // Keys that are all there already cost no write at all.
    Registry again = fresh();
    ASSERT_TRUE(create_program_keys(again));
    EXPECT_TRUE(renamed_into(watch).empty());
    // One key missing is added without losing the others.
    put_file(file, "[HKEY_CURRENT_USER\\Software\\kowin\\Screen]\n\"Face\"=\"Mono\"\n");
    Registry later = fresh();
    ASSERT_TRUE(create_program_keys(later));
    const std::vector<std::string> added = renamed_into(watch);
    EXPECT_EQ(std::count(added.begin(), added.end(), "registry"), 1);
    EXPECT_EQ(read_string(later, kKeyScreen, "Face", ""), "Mono");
    for (std::string_view key : kProgramKeys)
        EXPECT_NE(
            ::ko::testing::read_file(file).find("[HKEY_CURRENT_USER\\" + std::string(key) + "]"),
            std::string::npos)
            << key;
    ::close(watch);
}

TEST_F(RegistryTest, CreatesTheSixKeysInOrder) {
    Registry reg = fresh();
    ASSERT_TRUE(create_program_keys(reg));
    std::string text = ::ko::testing::read_file(file);
    std::size_t at = 0;
    for (std::string_view key : kProgramKeys) {
        std::string section = "[HKEY_CURRENT_USER\\" + std::string(key) + "]\n";
        std::size_t found = text.find(section);
        ASSERT_NE(found, std::string::npos) << section;
        // at moves to each match, so every later section must sit at or after the one before it.
        EXPECT_GE(found, at) << section;
        at = found;
    }
    // rfind starting at position 0 can only match at the start, so this checks that the file
    // begins with the header line.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
}

TEST_F(RegistryTest, ShowStatesAreChecked) {
    struct Case {
        std::uint32_t frame_stored, frame_read, child_stored, child_read;
    };
    // Frame values 1 and 3 are kept, while 2 and 0xffffffff read as kShowNormal. For the child,
    // only 0 and kChildMaximized survive; 5 and 1 read as 0.
    const Case cases[] = {
        {1, kShowNormal, 0, 0},
        {3, kShowMaximized, kChildMaximized, kChildMaximized},
        {2, kShowNormal, 5, 0},
        {0xffffffff, kShowNormal, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_stored);
        Registry reg = fresh();
        // The coordinates, including a negative left, come back unchanged even when the show state
        // is replaced.
        ASSERT_TRUE(write_frame_placement(reg, c.frame_stored, -8, 20, 800, 600));
        ASSERT_TRUE(write_child_show(reg, c.child_stored));
        Registry again = fresh();
        FramePlacement frame = read_frame_placement(again);
        EXPECT_EQ(frame.show, c.frame_read);
        EXPECT_EQ(frame.left, -8);
        EXPECT_EQ(frame.height, 600);
        EXPECT_EQ(read_child_show(again), c.child_read);
    }
}

TEST_F(RegistryTest, DamagedFileIsReadValueByValue) {
    const std::string huge(kMaxRegString + 10, 'x');
    // Each line is judged on its own: a value before any section is ignored, and so are values
    // under another hive or under a header missing its bracket.
    put_file(file, "\xff\xfe garbage\n"
                   "\"Orphan\"=dword:00000001\n" // before any key
                   "[HKEY_CURRENT_USER\\Software\\kowin\\Cursor]\n"
                   "\"InsertWidth\"=dword:00000032\n"
                   "\"InsertHeight\"=dword:zz\n"          // not hex
                   "\"ReplaceWidth\"=dword:123456789\n"   // nine digits
                   "\"ReplaceHeight\"=dword:00000050\r\n" // a line end of another system
                   "[HKEY_CURRENT_USER\\Software\\kowin\\Screen]\n"
                   "\"FaceName\"=\"Cour\n"  // cut off
                   "\"Weight\"=\"700\"\n"   // a string where a number belongs
                   "\"Italic\"=hex:01,00\n" // a type the program never writes
                   "\"Underline\"=\"" +
                       huge +
                       "\"\n" // longer than any value is kept
                       "\"StrikeOut\"=\"bad \\q escape\"\n"
                       "\"Quality\"=dword:00000002 trailing\n"
                       "\"CharSet\"=dword:000000ee\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\kowin\\Screen]\n"
                       "\"PitchAndFamily\"=dword:00000031\n"
                       "[HKEY_CURRENT_USER\\Software\\kowin\\Printer\n" // no closing bracket
                       "\"MarginLeft\"=dword:00000010\n"
                       "[HKEY_CURRENT_USER\\Software\\kowin\\Printer]\n"
                       "\"MarginTop\"=dword:00000020\n"
                       "\"MarginTop\"=dword:00000021\n" // the later one wins
                       "\"MarginRight");                // the file ends inside a line

    Registry reg = fresh();
    CaretSizes caret = read_caret_sizes(reg);
    // Trace: InsertWidth 0x32 is kept. "zz" is not hex, so the default 15 is used. Nine digits are
    // rejected, giving 99. The CRLF line still yields 0x50.
    EXPECT_EQ(caret.insert_width, 0x32u);
    EXPECT_EQ(caret.insert_height, 15u);
    EXPECT_EQ(caret.replace_width, 99u);
    EXPECT_EQ(caret.replace_height, 0x50u);
    FontSettings font = read_font(reg, kKeyScreen, default_screen_font());
    // The cut-off FaceName and the quoted Weight fall back to defaults. The hex type, the
    // over-long Underline, the bad escape and the trailing text each read as 0. CharSet 0xee is
    // taken, while PitchAndFamily under HKEY_LOCAL_MACHINE is not.
    EXPECT_EQ(font.face_name, "Courier New");
    EXPECT_EQ(font.weight, 400u);
    EXPECT_EQ(font.italic, 0u);
    EXPECT_EQ(font.underline, 0u);
    EXPECT_EQ(font.strike_out, 0u);
    EXPECT_EQ(font.quality, 0u);
    EXPECT_EQ(font.char_set, 0xeeu);
    EXPECT_EQ(font.pitch_and_family, 0u);
    PrinterMargins margins = read_printer_margins(reg);
    EXPECT_EQ(margins.left, 0u);
    // MarginLeft under the broken header is lost, the second MarginTop replaces the first, and the
    // cut-off MarginRight reads as 0.
    EXPECT_EQ(margins.top, 0x21u);
    EXPECT_EQ(margins.right, 0u);

    // A write keeps the good values and leaves the damage behind.
    ASSERT_TRUE(write_string(reg, kKeyScreen, "FaceName", "Monospace"));
    Registry again = fresh();
    EXPECT_EQ(read_font(again, kKeyScreen, default_screen_font()).face_name, "Monospace");
    EXPECT_EQ(read_caret_sizes(again).replace_height, 0x50u);
    EXPECT_EQ(read_printer_margins(again).top, 0x21u);
    // The rewritten file keeps only lines that parsed, so the leading garbage is gone.
    EXPECT_EQ(::ko::testing::read_file(file).find("garbage"), std::string::npos);
}

TEST_F(RegistryTest, WritesLeaveNoTemporaryFile) {
    Registry reg = fresh();
    ASSERT_TRUE(create_program_keys(reg));
    ASSERT_TRUE(write_caret_sizes(reg, CaretSizes{50, 50, 60, 60}));
    ASSERT_TRUE(remember_recent_file(reg, "/tmp/a.txt"));
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path()))
        names.insert(entry.path().filename().string());
    // After the saves, only the file and its lock file remain in the directory.
    EXPECT_EQ(names, (std::set<std::string>{"registry", "registry.lock"}));
    EXPECT_EQ(read_caret_sizes(reg).replace_width, 60u);
}

TEST_F(RegistryTest, TwoProgramsKeepEachOthersValues) {
    Registry first = fresh();
    Registry second = fresh();
    EXPECT_EQ(read_dword(second, kKeyCursor, "InsertWidth", 99), 99u); // second has read the file
    ASSERT_TRUE(write_dword(first, kKeyCursor, "InsertWidth", 40));
    EXPECT_EQ(read_dword(second, kKeyCursor, "InsertWidth", 99), 40u); // sees the change
    ASSERT_TRUE(write_dword(second, kKeyMDIWindow, "Show", 3));
    ASSERT_TRUE(write_dword(first, kKeyChildWindow, "Show", kChildMaximized));
    Registry third = fresh();
    EXPECT_EQ(read_dword(third, kKeyCursor, "InsertWidth", 0), 40u);
    EXPECT_EQ(read_dword(third, kKeyMDIWindow, "Show", 0), 3u);
    EXPECT_EQ(read_child_show(third), kChildMaximized);
}

TEST_F(RegistryTest, ALockHeldByAnotherProgramIsWaitedForOnlyAWhile) {
    fs::create_directories(file.parent_path());
    // A separate descriptor holds an exclusive flock on the lock file, so the registry cannot take
    // it.
    const int holder = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    Registry reg = fresh();
    reg.lock_wait_ms = 100;
    // The write runs on another thread so that wait_for can bound the test instead of letting it
    // hang.
    auto writing = std::async(
        std::launch::async, [&] { return write_dword(reg, "Software\\kowin\\Screen", "Show", 3); });
    const bool ended = writing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ::close(holder); // lets a writer that never gives up end, so the test can
    EXPECT_TRUE(ended) << "the write still waits for the lock";
    // With lock_wait_ms at 100, the write gives up and reports failure, and the file is never
    // created.
    EXPECT_FALSE(writing.get());
    EXPECT_FALSE(fs::exists(file));
    // The value lasts for the run.
    EXPECT_EQ(read_dword(reg, "Software\\kowin\\Screen", "Show", 0), 3u);
}

TEST_F(RegistryTest, OnlyStringsAndNumbersAreWritten) {
    Registry reg = fresh();
    // REG_BINARY and REG_NONE are refused outright.
    EXPECT_FALSE(write_value(reg, kKeyScreen, "Blob", RegData{REG_BINARY, "\x01\x02", 0}));
    EXPECT_FALSE(write_value(reg, kKeyScreen, "None", RegData{REG_NONE, {}, 0}));
    EXPECT_FALSE(fs::exists(file));
    // A refused write leaves nothing behind in memory either.
    EXPECT_FALSE(read_value(reg, kKeyScreen, "Blob").has_value());
    // Strings longer than kMaxRegString, key names containing brackets and empty value names are
    // refused as well.
    EXPECT_FALSE(write_string(reg, kKeyScreen, "Huge", std::string(kMaxRegString + 1, 'h')));
    EXPECT_FALSE(write_dword(reg, "Software\\kowin\\[bad]", "Show", 1));
    EXPECT_FALSE(write_dword(reg, kKeyScreen, "", 1));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RegistryTest, FailedWritesKeepTheValueForTheRun) {
    // A regular file stands where a directory is needed, so creating the registry's directories
    // fails.
    put_file(dir / "blocker", "a file where the directory should be");
    Registry unwritable = open_registry((dir / "blocker" / "kowin" / "registry").string());
    EXPECT_FALSE(write_dword(unwritable, kKeyCursor, "InsertWidth", 33));
    // The failed save still keeps 33 in the handle's memory.
    EXPECT_EQ(read_dword(unwritable, kKeyCursor, "InsertWidth", 99), 33u);

    // An empty path is what registry_file_path returns when neither variable is usable.
    Registry nowhere = open_registry(""); // neither XDG_CONFIG_HOME nor HOME
    EXPECT_FALSE(create_program_keys(nowhere));
    EXPECT_EQ(read_caret_sizes(nowhere).insert_height, 15u);
    EXPECT_FALSE(write_dword(nowhere, kKeyCursor, "InsertHeight", 70));
    EXPECT_EQ(read_caret_sizes(nowhere).insert_height, 70u);
}

TEST_F(RegistryTest, RecentFilesMostRecentFirst) {
    Registry reg = fresh();
    ASSERT_TRUE(remember_recent_file(reg, "/a"));
    ASSERT_TRUE(remember_recent_file(reg, "/b"));
    // "/a" and "/A" are separate entries. Remembering "/a" again moves it to the front without
    // adding a duplicate, giving /a, /A, /b.
    ASSERT_TRUE(remember_recent_file(reg, "/A")); // another file: names compare exactly
    ASSERT_TRUE(remember_recent_file(reg, "/a"));
    EXPECT_EQ(read_recent_files(reg), (std::vector<std::string>{"/a", "/A", "/b"}));
    EXPECT_EQ(read_dword(reg, kKeyRecentFiles, "FileCount", 0), 3u);

    // Trace: the 40 new names push the older ones out from the end. The newest, /f39, comes first,
    // and the list ends at /f11, so /f39 down to /f11 is 29 entries and must equal
    // kMaxRecentFiles.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(remember_recent_file(reg, "/f" + std::to_string(i)));
    std::vector<std::string> names = read_recent_files(reg);
    ASSERT_EQ(names.size(), kMaxRecentFiles);
    EXPECT_EQ(names.front(), "/f39");
    EXPECT_EQ(names.back(), "/f11");

    // A stored FileCount above the limit still yields no more than kMaxRecentFiles names.
    ASSERT_TRUE(write_dword(reg, kKeyRecentFiles, "FileCount", 40));
    EXPECT_EQ(read_recent_files(reg).size(), kMaxRecentFiles);
}

} // namespace
} // namespace ko::platform
