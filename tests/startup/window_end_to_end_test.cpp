// The real program in a window on a private X server, driven with real key presses: typing,
// saving with the shipped keys and quitting change the file on disk exactly; the window shows
// the text; the cursor position of a file comes back in the next run through ko.cfg.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "startup_test_helpers.hpp"
#include "support/file_bytes.hpp"
#include "x_session.hpp"

namespace ko::startup::testing {
namespace {

using ::ko::testing::read_file;

std::string log_of(const std::string& path) {
    return "program output:\n" + read_file(path);
}

// One run of the editor on a private display, with its own home, registry and settings store.
class WindowRun : public ::testing::Test {
  protected:
    TempDir dir;
    std::unique_ptr<XServer> server;
    pid_t program = -1;

    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (find_on_path(tool).empty()) GTEST_SKIP() << tool << " is not installed";
        }
        if (!file_exists(program_binary())) GTEST_SKIP() << "no program at " << program_binary();
        server = std::make_unique<XServer>();
        ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
    }
    void TearDown() override { stop_process(program); }

    // Starts the editor on `files` and waits for its frame; the frame's window id. `extra`
    // adds to the environment (a locale).
    std::string start(const std::vector<std::string>& files,
                      const std::map<std::string, std::string>& extra = {}) {
        std::vector<std::string> argv = {program_binary()};
        argv.insert(argv.end(), files.begin(), files.end());
        const std::map<std::string, std::string> env = {{"DISPLAY", server->display()},
                                                        {"HOME", dir.path()},
                                                        {"XDG_CONFIG_HOME", dir.file("config")},
                                                        {"XDG_RUNTIME_DIR", ""},
                                                        {"XDG_STATE_HOME", ""},
                                                        {"KO_CFG", dir.path()},
                                                        {"TMP", dir.path()},
                                                        {"KO_PATH", ""},
                                                        {"KO_ARG", dir.path()},
                                                        {"KO_TAB", ""},
                                                        {"KO_WORDCHARS", ""},
                                                        {"EOL_TR", ""},
                                                        {"MORVA_TERM", ""},
                                                        {"WAYLAND_DISPLAY", ""},
                                                        {"QT_QPA_PLATFORM", ""}};
        std::map<std::string, std::string> full_env = env;
        for (const auto& [name, value] : extra)
            full_env[name] = value;
        // Under the leak checker: the D-Bus and fontconfig libraries the window system loads
        // keep buffers until the process ends (a stop signal ends it from inside the event
        // loop), which are not the program's leaks.
        const std::string suppressions =
            dir.write("lsan.supp", "leak:libdbus-1.so\nleak:libfontconfig.so\n");
        const char* lsan = std::getenv("LSAN_OPTIONS");
        full_env["LSAN_OPTIONS"] = (lsan && *lsan ? std::string(lsan) + ":" : std::string()) +
                                   "suppressions=" + suppressions;
        program = spawn(argv, full_env, dir.path(), dir.file("log"));
        const std::string window = server->wait_for_window("ko", 20);
        if (window.empty()) return window;
        server->xdotool("windowfocus --sync " + window);
        // The files are opened right after the frame is shown; keys sent before would reach
        // the frame and not the text.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        wait_until_settled(program, 15);
        return window;
    }

    void keys(const std::string& names) { server->xdotool("key --delay 40 " + names); }
    // A character the keyboard map lacks is typed through a key that xdotool binds to it for
    // a moment; the program reads the new map only when it gets to the event, so under load
    // such characters need a longer pause before the binding is undone.
    void type(const std::string& text, int delay_ms = 40) {
        server->xdotool("type --delay " + std::to_string(delay_ms) + " '" + text + "'");
    }

    // A question is a window of its own, titled as the frame: its id, or "" when none came.
    std::string wait_for_question(const std::string& frame) {
        for (int i = 0; i < 200; ++i) {
            std::istringstream ids(server->xdotool("search --onlyvisible --name '^ko$'"));
            for (std::string id; std::getline(ids, id);) {
                if (!id.empty() && id != frame) return id;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

    // Expects the program to end within 20 s with status 0; `what` names what should end it.
    void expect_exit_status_0(const char* what = "the program did not end") {
        const std::optional<int> status = wait_for_exit(program, 20);
        ASSERT_TRUE(status.has_value()) << what << "\n" << log_of(dir.file("log"));
        program = -1;
        EXPECT_EQ(*status, 0) << log_of(dir.file("log"));
    }

    // Quits the last window with F3 Q and expects the program to end with status 0.
    void quit_and_expect_status_0() {
        keys("F3 q");
        expect_exit_status_0();
    }
};

// A line typed at a line's end and a new line are saved byte for byte, each line end as the
// file had it: a UNIX file keeps LF, and in an MS-DOS file the text goes in front of the
// CR LF and the new line gets CR LF as well.
TEST_F(WindowRun, TypedLineIsSavedByteForByteAndTheProgramEnds) {
    const struct {
        const char* name;
        const char* before;
        const char* after;
    } cases[] = {
        {"note.txt", "one\ntwo\n", "one\ntwo plus\nthree\n"},
        {"dos.txt", "one\r\ntwo\r\n", "one\r\ntwo plus\r\nthree\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.write(c.name, c.before);
        ASSERT_FALSE(start({file}).empty()) << log_of(dir.file("log"));
        keys("Down End");
        type(" plus");
        keys("Return");
        type("three");
        keys("ctrl+s");
        quit_and_expect_status_0();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(read_file(file), c.after);
        // The settings store and the registry were written at the end.
        EXPECT_TRUE(file_exists(dir.file("ko.cfg")));
        const std::string registry = read_file(dir.file("config/kowin/registry"));
        EXPECT_NE(registry.find("Software\\kowin\\MDIWindow]"), std::string::npos);
        EXPECT_NE(registry.find("\"width\""), std::string::npos);
    }
}

// In a UTF-8 locale characters of every script typed in the window go into the UTF-8 text
// whole and are saved as exactly their UTF-8 bytes.
TEST_F(WindowRun, CharactersOfEveryScriptAreSavedAsTheirUtf8Bytes) {
    const std::string file = dir.write("utf8.txt", "caf\xC3\xA9\n");
    ASSERT_FALSE(start({file}, {{"LC_ALL", "C.UTF-8"}}).empty()) << log_of(dir.file("log"));
    keys("End");
    type(" \xCE\xB1 \xE6\x97\xA5 \xF0\x9F\x98\x80", 400);
    wait_until_settled(program, 10);
    keys("ctrl+s");
    quit_and_expect_status_0();
    EXPECT_EQ(read_file(file), "caf\xC3\xA9 \xCE\xB1 \xE6\x97\xA5 \xF0\x9F\x98\x80\n");
}

TEST_F(WindowRun, WindowShowsTheText) {
    // The same frame once on an empty file and once on a screenful of text: the text window
    // must show many more dark (glyph) pixels in the second.
    long dark[2] = {0, 0};
    const std::string texts[2] = {"", [] {
                                      std::string t;
                                      for (int i = 0; i < 12; ++i)
                                          t += "MMMMMMMMMMMMMMMMMMMMMMMM WWWWWWWW " +
                                               std::to_string(i) + "\n";
                                      return t;
                                  }()};
    for (int i = 0; i < 2; ++i) {
        const std::string file = dir.write("shown" + std::to_string(i) + ".txt", texts[i]);
        const std::string window = start({file});
        ASSERT_FALSE(window.empty()) << log_of(dir.file("log"));
        const Picture picture = screenshot(*server, window, dir.file("shot.ppm"));
        ASSERT_TRUE(picture.valid()) << "import gave no picture";
        dark[i] = dark_pixels(picture);
        quit_and_expect_status_0();
        ASSERT_FALSE(HasFatalFailure());
        // The window system's libraries are loaded on a thread of their own while start-up
        // reads its files; the thread that runs the windows must still be the main one.
        EXPECT_EQ(read_file(dir.file("log")).find("main() thread"), std::string::npos)
            << log_of(dir.file("log"));
    }
    RecordProperty("dark_pixels_empty", std::to_string(dark[0]));
    RecordProperty("dark_pixels_text", std::to_string(dark[1]));
    // Twelve rows of 24 capitals are far more than a few hundred pixels of ink.
    EXPECT_GT(dark[1], dark[0] + 1500) << "empty: " << dark[0] << ", text: " << dark[1];
}

TEST_F(WindowRun, CursorPositionComesBackInTheNextRun) {
    const std::string file = dir.write("pos.txt", "a\nb\nccc\nd\n");
    ASSERT_FALSE(start({file}).empty()) << log_of(dir.file("log"));
    keys("Down Down End");
    quit_and_expect_status_0();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(read_file(file), "a\nb\nccc\nd\n"); // moving changed nothing

    // The second run starts where the first one left: behind "ccc".
    ASSERT_FALSE(start({file}).empty()) << log_of(dir.file("log"));
    type("X");
    keys("ctrl+s");
    quit_and_expect_status_0();
    EXPECT_EQ(read_file(file), "a\nb\ncccX\nd\n");
}

// A file replaced on disk by another program while the window shows it unchanged is read
// again: a character typed then goes into the new text, and the save asks nothing.
TEST_F(WindowRun, FileChangedOnDiskIsReadAgain) {
    const std::string file = dir.write("disk.txt", "old\n");
    ASSERT_FALSE(start({file}).empty()) << log_of(dir.file("log"));
    const std::string fresh = dir.write("disk.txt.new", "new\n");
    ASSERT_EQ(::rename(fresh.c_str(), file.c_str()), 0);
    wait_until_settled(program, 10);
    type("X");
    keys("ctrl+s");
    quit_and_expect_status_0();
    EXPECT_EQ(read_file(file), "Xnew\n");
}

// The timer of timed backups (every second) and a look at the file on disk may come due
// while a two-key menu waits for its second key: the menu still takes it.
TEST_F(WindowRun, MenuWaitingForItsKeyOutlastsTheTimers) {
    const std::string file = dir.write("timers.txt", "text\n");
    ASSERT_FALSE(start({"-st1", file}).empty()) << log_of(dir.file("log"));
    keys("F3");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dir.write("timers.txt.other", "x"); // something changes in the watched folder
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    keys("q");
    expect_exit_status_0("the menu did not take its key");
}

TEST_F(WindowRun, StopSignalSavesTheChangedTextAndEnds) {
    const std::string file = dir.write("kept.txt", "one\n");
    ASSERT_FALSE(start({file}).empty()) << log_of(dir.file("log"));
    type("zz");
    // The keys are taken before the signal comes: the title shows the change.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::kill(program, SIGTERM);
    const std::optional<int> status = wait_for_exit(program, 20);
    ASSERT_TRUE(status.has_value()) << "the program did not end\n" << log_of(dir.file("log"));
    program = -1;
    EXPECT_EQ(*status, 128 + SIGTERM) << log_of(dir.file("log")); // a stop, told from a quit
    EXPECT_EQ(read_file(file), "one\n");                          // the file itself is left alone
    const std::string log = read_file(dir.file("log"));
    const std::string saved_as = "Text saved as \"";
    const std::size_t at = log.find(saved_as);
    ASSERT_NE(at, std::string::npos) << log;
    const std::size_t name_start = at + saved_as.size();
    const std::string temp = log.substr(name_start, log.find('"', name_start) - name_start);
    // In the state folder (XDG_STATE_HOME is empty: under HOME), which a reboot does not empty.
    EXPECT_EQ(temp.rfind(dir.path() + "/.local/state/kowin/ko", 0), 0u) << temp;
    EXPECT_EQ(read_file(temp), "zzone\n");
}

// The copy a stop signal saved is offered when its file is opened again: the question is a
// dialog of its own, R puts the changed text back in the window, and saving writes it.
TEST_F(WindowRun, StopSignalCopyIsRecoveredWhenTheFileIsOpenedAgain) {
    const std::string file = dir.write("kept.txt", "one\n");
    ASSERT_FALSE(start({file}).empty()) << log_of(dir.file("log"));
    type("zz");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::kill(program, SIGTERM);
    ASSERT_TRUE(wait_for_exit(program, 20).has_value()) << log_of(dir.file("log"));
    program = -1;
    ASSERT_EQ(read_file(file), "one\n");

    ASSERT_FALSE(start({file}).empty()) << log_of(dir.file("log"));
    const std::string question = server->wait_for_window("Copy of kept\\.txt .*", 20);
    ASSERT_FALSE(question.empty()) << "no question came\n" << log_of(dir.file("log"));
    server->xdotool("windowfocus --sync " + question);
    type("r");
    keys("Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(read_file(file), "one\n"); // nothing written before the save
    keys("ctrl+s");
    quit_and_expect_status_0();
    EXPECT_EQ(read_file(file), "zzone\n");
}

TEST_F(WindowRun, TilingTheWindowsKeepsTheProgramRunning) {
    // Each tiling command once with a single window just opened, then with two; the program
    // must still run and take keys afterwards.
    const std::string file = dir.write("tiled.txt", "text\n");
    const std::string other = dir.write("other.txt", "more\n");
    ASSERT_FALSE(start({"-t", file, other}).empty()) << log_of(dir.file("log"));
    for (const char* letter : {"h", "v", "h", "v"}) {
        keys("alt+w");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        keys(letter);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_FALSE(wait_for_exit(program, 0).has_value())
            << "Window > Tile " << letter << " ended the program\n"
            << log_of(dir.file("log"));
    }
    type("X");
    keys("ctrl+s F3 q");
    quit_and_expect_status_0();
    ASSERT_FALSE(HasFatalFailure());
    // The X went into whichever window was active.
    const std::string both = read_file(file) + read_file(other);
    EXPECT_TRUE(both == "Xtext\nmore\n" || both == "text\nXmore\n") << both;
}

// The hex editor in its window: two hex digits typed over the first byte are saved with the
// hex keys, the file changes in that byte only, and quitting the hex editor ends the program.
TEST_F(WindowRun, HexModeSavesATypedByteAndEndsWithTheHexEditor) {
    const std::string file = dir.write("bytes.bin", std::string("ABCD\0\xff", 6));
    ASSERT_FALSE(start({"-ya", file}).empty()) << log_of(dir.file("log"));
    keys("6 1 Tab z ctrl+s");
    quit_and_expect_status_0();
    EXPECT_EQ(read_file(file), std::string("azCD\0\xff", 6));
}

// With option m the hex editor holds the file as a text read into memory: F5 T enters the
// text editor on it, where typed text is saved with the text's keys.
TEST_F(WindowRun, HexModeWithTheFileInMemoryEntersTheTextEditor) {
    const std::string file = dir.write("held.txt", "Hello\nworld\n");
    ASSERT_FALSE(start({"-ya", "-m", file}).empty()) << log_of(dir.file("log"));
    keys("F5 t");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    keys("Down End");
    type(" plus");
    keys("ctrl+s");
    quit_and_expect_status_0();
    EXPECT_EQ(read_file(file), "Hello\nworld plus\n");
}

// Closing the hex window with Ctrl+F4 while a typed byte is not saved asks first; Yes
// writes the byte, and the program ends with the hex editor.
TEST_F(WindowRun, HexWindowAsksAboutAnUnsavedByteWhenItCloses) {
    const std::string file = dir.write("asked.bin", "ABCD");
    const std::string frame = start({"-ya", file});
    ASSERT_FALSE(frame.empty()) << log_of(dir.file("log"));
    keys("6 1 ctrl+F4");
    const std::string question = wait_for_question(frame);
    ASSERT_FALSE(question.empty()) << "no question came\n" << log_of(dir.file("log"));
    EXPECT_EQ(read_file(file), "ABCD"); // nothing written before the answer
    server->xdotool("windowfocus --sync " + question);
    keys("y");
    expect_exit_status_0();
    EXPECT_EQ(read_file(file), "aBCD");
}

// Insert mode in the hex window with the desktop keys: Insert, typed hex digits and a
// character go in, Delete and Backspace take bytes out, Ctrl+Z undoes, Ctrl+Y redoes and
// Ctrl+S writes the file whole. Typing over a byte afterwards is overwriting as before: closing
// the window asks about the changed part, and Yes writes it.
TEST_F(WindowRun, HexInsertDeleteUndoRedoSaveAndThePartQuestion) {
    const std::string file = dir.write("grow.bin", "Hello\x01");
    const std::string frame = start({"-ya", file});
    ASSERT_FALSE(frame.empty()) << log_of(dir.file("log"));
    keys("Insert 4 1 Tab z Delete BackSpace");
    wait_until_settled(program, 10);
    keys("ctrl+z ctrl+z");
    wait_until_settled(program, 10);
    keys("ctrl+y");
    wait_until_settled(program, 10);
    EXPECT_EQ(read_file(file), "Hello\x01"); // nothing is written before the save
    keys("ctrl+s");
    for (int i = 0; i < 200 && read_file(file) == "Hello\x01"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read_file(file), "Azello\x01") << log_of(dir.file("log"));
    keys("Insert Tab Home 5 a ctrl+F4");
    const std::string question = wait_for_question(frame);
    ASSERT_FALSE(question.empty()) << "no question came\n" << log_of(dir.file("log"));
    EXPECT_EQ(read_file(file), "Azello\x01"); // nothing written before the answer
    server->xdotool("windowfocus --sync " + question);
    keys("y");
    expect_exit_status_0();
    EXPECT_EQ(read_file(file), "Zzello\x01");
}

TEST_F(WindowRun, OpenAndSaveAsPutTheirFilesFirstInTheRecentList) {
    const std::string first = dir.write("first.txt", "1\n");
    const std::string second = dir.write("second.txt", "2\n");
    const std::string saved = dir.file("saved.txt");
    ASSERT_FALSE(start({first}).empty()) << log_of(dir.file("log"));
    // File > Open into this window; the prompt starts from the current name, selected, so
    // the typed name replaces it.
    keys("alt+f");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys("o");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    type(second);
    keys("Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // File > Save As under a new name.
    keys("alt+f");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys("a");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    type(saved);
    keys("Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    quit_and_expect_status_0();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(read_file(saved), "2\n");
    const std::string registry = read_file(dir.file("config/kowin/registry"));
    const auto entry = [&](int n) {
        const std::string key = "\"File" + std::to_string(n) + "\"=\"";
        const std::size_t at = registry.find(key);
        if (at == std::string::npos) return std::string();
        const std::size_t begin = at + key.size();
        return registry.substr(begin, registry.find('"', begin) - begin);
    };
    EXPECT_EQ(entry(1), saved) << registry;
    EXPECT_EQ(entry(2), second) << registry;
    EXPECT_EQ(entry(3), first) << registry;
}

// The desktop clipboard both ways: a line copied with the shipped keys is read by another
// program, and text another program put there is pasted and saved, every character kept (a
// UTF-8 text in a UTF-8 locale).
TEST_F(WindowRun, BlockGoesToTheDesktopClipboardAndComesBack) {
    if (find_on_path("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
    const std::string file = dir.write("clip.txt", "one \xCF\x89\ntwo\n");
    ASSERT_FALSE(start({file}, {{"LC_ALL", "C.UTF-8"}}).empty()) << log_of(dir.file("log"));
    keys("F4 l ctrl+c");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string xclip = "DISPLAY=" + server->display() + " xclip -selection clipboard";
    EXPECT_EQ(run_output(xclip + " -o"), "one \xCF\x89\n");

    run_output("printf 'from outside \\303\\251 \\316\\261\\n' | " + xclip + " -i >/dev/null 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys("Down ctrl+v ctrl+s");
    quit_and_expect_status_0();
    EXPECT_EQ(read_file(file), "one \xCF\x89\nfrom outside \xC3\xA9 \xCE\xB1\ntwo\n");
}

// F2 P opens the print dialog; with no printer installed it offers a PDF file beside the text,
// which Return prints.
TEST_F(WindowRun, PrintDialogPrintsThePdfFileItOffers) {
    if (find_on_path("pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
    if (!run_output("lpstat -a 2>/dev/null").empty())
        GTEST_SKIP() << "a printer is installed: the dialog would offer it instead of a file";
    const std::string file = dir.write("note.txt", "first line\nsecond\fthird\n");
    ASSERT_FALSE(start({file}).empty()) << log_of(dir.file("log"));
    keys("F2 p");
    const std::string dialog = server->wait_for_window("Print", 20);
    ASSERT_FALSE(dialog.empty()) << log_of(dir.file("log"));
    server->xdotool("windowfocus --sync " + dialog);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys("Return");
    const std::string pdf = file + ".pdf";
    for (int i = 0; i < 100 && !file_exists(pdf); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    quit_and_expect_status_0();
    ASSERT_TRUE(file_exists(pdf)) << log_of(dir.file("log"));
    std::string text = run_output("pdftotext '" + pdf + "' -");
    std::string squeezed;
    for (const char c : text) {
        if (c == '\n' && (squeezed.empty() || squeezed.back() == '\n')) continue;
        squeezed += c;
    }
    EXPECT_EQ(squeezed, "first line\nsecond\n\fthird\n\f");
}

// The keys a desktop user knows work in the window as in the terminal: Ctrl+F and Ctrl+H open
// the find and the replace dialog, Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, Ctrl+Q quits.
TEST_F(WindowRun, DesktopKeysFindReplaceUndoRedoAndQuit) {
    const std::string file = dir.write("keys.txt", "one\n");
    ASSERT_FALSE(start({file}).empty()) << log_of(dir.file("log"));
    const struct {
        const char* key;
        const char* title;
    } dialogs[] = {{"ctrl+f", "Find"}, {"ctrl+h", "Replace"}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.key);
        keys(d.key);
        const std::string dialog = server->wait_for_window(d.title, 10);
        ASSERT_FALSE(dialog.empty()) << log_of(dir.file("log"));
        keys("Escape");
        // Closed again before the next key goes to the text.
        const std::string search = "search --onlyvisible --name '^" + std::string(d.title) + "$'";
        for (int i = 0; i < 100 && !server->xdotool(search).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    type("A");
    keys("ctrl+z");
    type("B");
    keys("ctrl+z ctrl+shift+z");
    type("C");
    keys("ctrl+z ctrl+y ctrl+s");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys("ctrl+q");
    expect_exit_status_0("Ctrl+Q did not end the program");
    EXPECT_EQ(read_file(file), "BCone\n");
}

TEST(ProgramWithoutFrontEnd, NoDisplayAndNoTerminalEndsWithOneLine) {
    const std::string program = program_binary();
    if (!file_exists(program)) GTEST_SKIP() << "no program at " << program;
    TempDir dir;
    const pid_t pid = spawn({program, dir.write("a.txt", "x\n")},
                            {{"DISPLAY", ""},
                             {"WAYLAND_DISPLAY", ""},
                             {"QT_QPA_PLATFORM", ""},
                             {"KO_CFG", dir.path()},
                             {"TMP", dir.path()},
                             {"HOME", dir.path()}},
                            dir.path(), dir.file("log"));
    const std::optional<int> status = wait_for_exit(pid, 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    // Both reasons, as the user can mend them: no display variable, and which of the
    // descriptors is no terminal.
    EXPECT_EQ(read_file(dir.file("log")),
              "ko: no display and no terminal to show the editor on (DISPLAY and "
              "WAYLAND_DISPLAY are not set; standard input and output are no terminal)\n");
}

TEST(ProgramWithoutFrontEnd, HexModeNameNeedsATerminalOrADisplay) {
    const std::string program = program_binary();
    if (!file_exists(program)) GTEST_SKIP() << "no program at " << program;
    TempDir dir;
    const std::string ya = std::filesystem::path(program).parent_path() / "ya";
    const pid_t pid = spawn({ya, dir.write("a.bin", "x")},
                            {{"KO_CFG", dir.path()},
                             {"HOME", dir.path()},
                             {"DISPLAY", ""},
                             {"WAYLAND_DISPLAY", ""},
                             {"QT_QPA_PLATFORM", ""}},
                            dir.path(), dir.file("log"));
    const std::optional<int> status = wait_for_exit(pid, 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(read_file(dir.file("log")),
              "ya: the hex editor needs a terminal or a display (standard input and output are "
              "no terminal and no display can be reached)\n");
}

} // namespace
} // namespace ko::startup::testing

namespace ko::startup::testing {
namespace {

// Quitting while find in files still searches: the walk and its workers are stopped and
// joined before the program ends, which then ends with status 0 (under the sanitizers: with
// no report, which would change the status).
TEST_F(WindowRun, QuittingWhileFindInFilesSearchesEndsTheProgram) {
    // Lines on which the expression backtracks for long (it has no fixed piece to look for
    // first), so that the search outlasts the test.
    const std::string slow(5000, 'a');
    std::filesystem::create_directories(dir.file("tree"));
    for (int i = 0; i < 200; ++i)
        dir.write("tree/f" + std::to_string(i) + ".txt", slow + "\n" + slow + "\n");
    const std::string file = dir.write("a.txt", "x\n");
    ASSERT_FALSE(start({file}).empty()) << log_of(dir.file("log"));
    keys("ctrl+f");
    const std::string find = server->wait_for_window("Find", 10);
    ASSERT_FALSE(find.empty()) << log_of(dir.file("log"));
    server->xdotool("windowfocus --sync " + find);
    wait_until_settled(program, 10);
    type("(a|aa)*[bc]");
    keys("alt+e alt+i");
    wait_until_settled(program, 10);
    keys("Return");
    const std::string where = server->wait_for_window("Find in files", 10);
    ASSERT_FALSE(where.empty()) << log_of(dir.file("log"));
    server->xdotool("windowfocus --sync " + where);
    wait_until_settled(program, 10);
    keys("Return");
    // The search is under way: the program (with its matcher process, which takes the long
    // lines) keeps a processor busy (an idle window takes nothing; on a loaded machine, or
    // under a sanitizer, the share it gets varies).
    bool busy = false;
    for (int second = 0; second < 10 && !busy; ++second) {
        const long before = cpu_ticks_with_children(program);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        busy = cpu_ticks_with_children(program) - before > 10;
    }
    EXPECT_TRUE(busy) << "no search seems to run";
    keys("ctrl+q");
    expect_exit_status_0("Ctrl+Q did not end the program during the search");
}

} // namespace
} // namespace ko::startup::testing
