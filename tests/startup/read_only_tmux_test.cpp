// A file its user cannot write, opened in the terminal: the first screen, drawn while the rest
// of a big file is still being read, already says so on the message line and in the name
// line, the finished load says so again, and saving leaves the file as it was. The
// superuser may write any file, so the program then runs as the user "nobody".

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "tmux_editor.hpp"

namespace ko::startup::testing {
namespace {

using ::ko::testing::open_to_unprivileged;
using ::ko::testing::TempDir;

// The text of row `row` (1-based) as the program first drew it in the terminal output `log`:
// the characters after its first cursor move to the row's start, past colour changes.
std::string first_drawn_row(const std::string& log, int row) {
    const std::string move = "\x1b[" + std::to_string(row) + ";1H";
    std::size_t at = log.find(move);
    if (at == std::string::npos) return {};
    at += move.size();
    std::string text;
    while (at < log.size()) {
        if (log[at] != '\x1b') {
            text += log[at++];
            continue;
        }
        const std::size_t end = log.find_first_of("ABCDEFGHJKSTfhlmnq", at + 2);
        if (end == std::string::npos || log[end] != 'm') break; // more than a colour change
        at = end + 1;
    }
    return text;
}

TEST(ReadOnlyTmux, TheFirstScreenAndTheLoadedTextSayReadOnlyAndNothingIsWritten) {
    SKIP_WITHOUT_TMUX();
    // The file lies in a folder the program may read but not write; the home is its own.
    TempDir files;
    TempDir records;
    std::string text;
    // Past a mebibyte the first screen is drawn before the rest is read.
    for (int i = 1; text.size() < (std::size_t{3} << 19); ++i)
        text += "line " + std::to_string(i) + " of a text its user cannot write\n";
    const std::string path = files.write("locked.txt", text);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    open_to_unprivileged(files.path());

    TempDir program_folder;
    const std::string program =
        ::ko::testing::unprivileged_program(program_binary(), program_folder.path());

    TmuxEditor editor;
    open_to_unprivileged(editor.home().path(), true);
    TmuxEditor::Start how;
    how.command =
        ::ko::testing::unprivileged_launcher() + " " + quoted(program) + " -tty " + quoted(path);
    // The program waits for the recording of its output to begin.
    how.input = "while [ ! -e go ]; do sleep 0.05; done;";
    ASSERT_TRUE(editor.start(80, 24, {path}, how));
    const std::string log = records.file("terminal.log");
    ASSERT_TRUE(editor.record_output(log));
    editor.home().write("go", "");

    const std::string message = "\"" + path + "\" Read only";
    const std::string name_line = " [1/1] " + path + " (Read-Only)";
    ASSERT_TRUE(editor.wait_for_text(name_line));
    // The first screen, drawn after the first lines were read (the name line is drawn again
    // only where it changes).
    // The recording reaches its file a moment after the screen shows it.
    std::string drawn = read_file(log);
    for (int i = 0; i < 100 && first_drawn_row(drawn, 24).rfind(name_line, 0) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        drawn = read_file(log);
    }
    EXPECT_EQ(first_drawn_row(drawn, 1).rfind(message, 0), 0u) << first_drawn_row(drawn, 1);
    EXPECT_EQ(first_drawn_row(drawn, 2).rfind("line 1 of a text", 0), 0u);
    EXPECT_EQ(first_drawn_row(drawn, 24).rfind(name_line, 0), 0u) << first_drawn_row(drawn, 24);
    // The loaded text: the message stays until the next key.
    std::vector<std::string> rows = {message};
    for (int i = 1; i <= 22; ++i)
        rows.push_back("line " + std::to_string(i) + " of a text its user cannot write");
    rows.push_back(name_line);
    EXPECT_TRUE(editor.expect_screen(rows));

    // A typed character changes the text on the screen only: saving is refused.
    editor.type("X");
    ASSERT_TRUE(editor.wait_for_text("Xline 1 of a text"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for(
        [&](const std::string&) { return editor.top_line().rfind(message, 0) == 0; }));
    EXPECT_TRUE(editor.quit_discarding());
    EXPECT_EQ(read_file(path), text);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

} // namespace
} // namespace ko::startup::testing
