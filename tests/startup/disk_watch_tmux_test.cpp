// A file changed on disk by another program while the editor shows it, end to end in tmux:
// read again when the text has no unsaved change (the caret stays), asked about once when it
// has, marked when it is gone, and never raised by the editor's own saves.

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "startup_test_helpers.hpp"
#include "tmux_editor.hpp"

namespace ko::startup::testing {
namespace {

// Replaces the file as most programs save: a new file renamed over the old one.
void replace_file(const std::string& path, const std::string& bytes) {
    ko::testing::write_file(path + ".new", bytes);
    ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
}

TEST(DiskWatchTmux, UnchangedTextIsReadAgainWithItsCaret) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "one\ntwo\nthree\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"Down", "Right"});
    ASSERT_TRUE(editor.wait_for_text("Line: 2     Col: 2"));
    replace_file(file, "ONE\ntwo\nthree\nfour\n");
    ASSERT_TRUE(editor.wait_for_text("changed on disk: read again"));
    EXPECT_TRUE(editor.wait_for_text("four"));
    // Written in place (a log that grows) the same.
    ko::testing::write_file(file, "ONE\ntwo\nthree\nfour\nfive\n");
    ASSERT_TRUE(editor.wait_for_text("five"));
    editor.type("X");
    ASSERT_TRUE(editor.wait_for_text("tXwo"));
    EXPECT_TRUE(editor.wait_for_text("Line: 2     Col: 3"));
    EXPECT_TRUE(editor.quit_discarding());
}

TEST(DiskWatchTmux, ChangedTextAsksOnceAndTheSaveAsksAgain) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "one\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.type("mine ");
    ASSERT_TRUE(editor.wait_for_text("mine one"));
    replace_file(file, "theirs\n");
    ASSERT_TRUE(editor.wait_for_text("changed on disk!"));
    editor.type("n");
    ASSERT_TRUE(editor.wait_for_text("Line: 1"));
    // The same state of the file is not asked about again.
    ko::testing::write_file(file + ".other", "x");
    editor.type("a");
    ASSERT_TRUE(editor.wait_for_text("mine aone"));
    EXPECT_EQ(editor.screen().find("changed on disk!"), std::string::npos);
    EXPECT_EQ(read_file(file), "theirs\n");
    // The save asks before it writes over the other program's version; then it is quiet.
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for_text("Overwrite ?"));
    editor.type("y");
    ASSERT_TRUE(
        editor.wait_for([&](const std::string&) { return read_file(file) == "mine aone\n"; }));
    // A second change from outside, answered yes: the text is the file's.
    editor.type("b");
    ASSERT_TRUE(editor.wait_for_text("mine abone"));
    replace_file(file, "theirs again\n");
    ASSERT_TRUE(editor.wait_for_text("changed on disk!"));
    editor.type("y");
    ASSERT_TRUE(editor.wait_for_text("theirs again"));
    EXPECT_TRUE(editor.quit_discarding(false));
}

TEST(DiskWatchTmux, FileGoneIsMarkedAndTheTextKept) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "keep me\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    ASSERT_EQ(::remove(file.c_str()), 0);
    ASSERT_TRUE(editor.wait_for_text("is no longer on disk"));
    editor.keys({"Right"});
    ASSERT_TRUE(editor.wait_for_text("not on disk"));
    EXPECT_TRUE(editor.wait_for_text("keep me"));
    // Saved again (the save asks first, as for any file changed behind the editor's back),
    // it is on disk again.
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for_text("Overwrite ?"));
    editor.type("y");
    ASSERT_TRUE(editor.wait_for([&](const std::string& s) {
        return read_file(file) == "keep me\n" && s.find("not on disk") == std::string::npos;
    }));
    EXPECT_TRUE(editor.quit_discarding(false));
}

// A hundred saves in a row: the editor's own writes never raise the question.
TEST(DiskWatchTmux, OwnSavesRaiseNothing) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    for (int i = 0; i < 100; ++i)
        editor.keys({"x", "C-s"});
    ASSERT_TRUE(editor.wait_for(
        [&](const std::string&) { return read_file(file) == std::string(100, 'x') + "\n"; }));
    const std::string screen = editor.screen();
    EXPECT_EQ(screen.find("changed on disk"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Overwrite"), std::string::npos) << screen;
    EXPECT_TRUE(editor.quit_discarding(false));
}

} // namespace
} // namespace ko::startup::testing
