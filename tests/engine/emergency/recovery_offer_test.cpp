// The offer of a newer emergency copy when a file is opened, through the engine as the key
// reader drives it: the four answers, the answers that are not asked, and FILE_C's list.

#include "engine/emergency/recovery_offer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/edit_services.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/typing_fixture.hpp"
#include "support/file_bytes.hpp"

namespace ko::engine::testing {
namespace {

namespace fs = std::filesystem;

timespec at(time_t seconds) {
    timespec when{};
    when.tv_sec = seconds;
    return when;
}

class RecoveryOfferTest : public TypingTest {
  protected:
    std::string dir;
    std::string file;        // the edited file, changed before the stop
    std::string copy;        // its emergency copy, "new" in its second line
    std::string log;         // the emergency log below the test's state folder
    std::string saved_state; // XDG_STATE_HOME as the test found it
    time_t now = std::time(nullptr);

    void SetUp() override {
        TypingTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "ko_recovery_XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        if (const char* state = std::getenv("XDG_STATE_HOME")) saved_state = state;
        ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
        log = files::emergency_log_path();
        reset_file_commands();
        install_file_commands();
        file = dir + "/a.txt";
        copy = dir + "/ko000001";
        ::ko::testing::write_file(file, "same\r\nold\r\n");
        set_mtime(file, now - 600);
        ::ko::testing::write_file(copy, "same\r\nnew\r\n");
        log_copy(copy, file, now - 60);
    }
    void TearDown() override {
        TypingTest::TearDown();
        reset_file_commands();
        if (saved_state.empty()) {
            ::unsetenv("XDG_STATE_HOME");
        } else {
            ::setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    static void set_mtime(const std::string& path, time_t when) {
        const timespec times[2] = {at(when), at(when)};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    void log_copy(const std::string& copy_name, const std::string& original, time_t stop) {
        files::EmergencyRecord record;
        record.copy = copy_name.c_str();
        record.original = original.c_str();
        record.copy_size = fs::file_size(copy_name);
        record.stop_time = at(stop);
        ASSERT_TRUE(files::append_emergency_log(log.c_str(), record));
    }
    void answer(const std::string& letters) {
        for (char letter : letters)
            host.answers.push_back({ScriptedAnswer::Text, std::string(1, letter)});
    }
    bool open(const std::string& name) {
        return open_window(storage::kFanOut, name.c_str(), true, true) == 1;
    }
    int questions() const {
        return static_cast<int>(
            std::count_if(host.asked.begin(), host.asked.end(),
                          [](const AskedQuestion& q) { return q.prompt.starts_with("Copy of "); }));
    }
    std::vector<std::string> logged_copies() const {
        std::vector<std::string> names;
        for (const files::EmergencyEntry& entry : files::emergency_copies_present(log))
            names.push_back(entry.copy);
        return names;
    }
};

// R: the copy's text under the file's name, changed; saving writes it to the file.
TEST_F(RecoveryOfferTest, RecoverPutsTheCopyInTheWindowAndSavingWritesIt) {
    answer("R");
    ASSERT_TRUE(open(file));
    ASSERT_EQ(questions(), 1);
    EXPECT_TRUE(host.asked.front().prompt.starts_with("Copy of a.txt (stop "))
        << host.asked.front().prompt;
    EXPECT_EQ(lines(), (std::vector<std::string>{"same", "new"}));
    EXPECT_EQ(current_window_record().name, file);
    EXPECT_TRUE(current_window_record().change_flags & kChangedSinceSaved);
    EXPECT_EQ(::ko::testing::read_file(file), "same\r\nold\r\n"); // nothing on disk until saved
    ASSERT_TRUE(save_current_file());
    EXPECT_EQ(::ko::testing::read_file(file), "same\r\nnew\r\n");
    // Saved after the stop, the file is the newer one: no question when it is opened again.
    close_window();
    host.asked.clear();
    ASSERT_TRUE(open(file));
    EXPECT_EQ(questions(), 0);
}

// B: the copy beside the file; the window compare stops at the first difference.
TEST_F(RecoveryOfferTest, BothOpensTheCopyBesideTheFileForTheWindowCompare) {
    answer("B");
    ASSERT_TRUE(open(file));
    EXPECT_EQ(used_windows(), 2);
    EXPECT_EQ(current_window_record().name, copy);
    EXPECT_FALSE(current_window_record().change_flags & kChangedSinceSaved);
    run(WINDOW_C);
    EXPECT_EQ(cursor(), (Position{2, 1, 0}));
    EXPECT_EQ(engine().windows[2].name, file);
    EXPECT_EQ(engine().windows[2].cursor, (Position{2, 1, 0}));
    EXPECT_TRUE(fs::exists(copy));
}

// D deletes the copy and its line; I and Esc leave both, and the file's text as it is.
TEST_F(RecoveryOfferTest, DeleteRemovesTheCopyIgnoreAndEscLeaveIt) {
    struct Case {
        std::string answers; // "" = Esc
        bool copy_kept;
    } cases[] = {{"D", false}, {"I", true}, {"", true}, {"xi", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        ::ko::testing::write_file(copy, "same\r\nnew\r\n");
        if (!fs::exists(log)) log_copy(copy, file, now - 60);
        host.asked.clear();
        host.beeps = 0;
        answer(c.answers);
        ASSERT_TRUE(open(file));
        EXPECT_EQ(lines(), (std::vector<std::string>{"same", "old"}));
        EXPECT_FALSE(current_window_record().change_flags & kChangedSinceSaved);
        EXPECT_EQ(fs::exists(copy), c.copy_kept);
        EXPECT_EQ(logged_copies(),
                  c.copy_kept ? std::vector<std::string>{copy} : std::vector<std::string>{});
        // A letter that is no answer is asked again.
        EXPECT_EQ(questions(), c.answers == "xi" ? 2 : 1);
        EXPECT_EQ(host.beeps, c.answers == "xi" ? 1 : 0);
        close_window();
    }
}

// In view mode the text cannot take the copy's: R is not offered, and typing it asks again.
TEST_F(RecoveryOfferTest, ViewModeOffersOnlyBothDeleteAndIgnore) {
    engine().options.edit_allowed = 0;
    answer("RB");
    ASSERT_TRUE(open(file));
    ASSERT_EQ(questions(), 2);
    EXPECT_TRUE(host.asked[0].prompt.ends_with("Both, Delete or Ignore (B/D/I)?"))
        << host.asked[0].prompt;
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(used_windows(), 2);
    EXPECT_EQ(current_window_record().name, copy);
    EXPECT_EQ(engine().windows[2].name, file);
    EXPECT_FALSE(engine().windows[2].change_flags & kChangedSinceSaved);
}

// No question for a file saved after the stop, for a file read again, or where nobody can
// answer (batch mode names the copy instead).
TEST_F(RecoveryOfferTest, NoQuestionWhenTheFileIsNewerOrNobodyCanAnswer) {
    set_mtime(file, now);
    ASSERT_TRUE(open(file));
    EXPECT_EQ(questions(), 0);
    set_mtime(file, now - 600);
    run(FILE_R);
    EXPECT_EQ(questions(), 0);
    close_window();

    static std::vector<std::string> named;
    named.clear();
    file_commands().name_newer_copy = [](const std::string& text) { named.push_back(text); };
    ASSERT_TRUE(open(file));
    EXPECT_EQ(questions(), 0);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_NE(named[0].find(file), std::string::npos);
    EXPECT_NE(named[0].find(copy), std::string::npos);
    EXPECT_EQ(lines(), (std::vector<std::string>{"same", "old"}));
}

// FILE_P into an open window asks as well.
TEST_F(RecoveryOfferTest, OpeningIntoAWindowAsksToo) {
    const std::string other = dir + "/b.txt";
    ::ko::testing::write_file(other, "b\r\n");
    ASSERT_TRUE(open(other));
    host.answers.push_back({ScriptedAnswer::Text, file});
    answer("R");
    run(FILE_P);
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(current_window_record().name, file);
    EXPECT_EQ(lines(), (std::vector<std::string>{"same", "new"}));
    EXPECT_TRUE(current_window_record().change_flags & kChangedSinceSaved);
}

// FILE_C: the copies older than 30 days are offered for deletion first; then each copy is
// asked about in turn, and the chosen one opens with its file.
TEST_F(RecoveryOfferTest, TheCopyListOffersOldCopiesForDeletionAndOpensTheChosenOne) {
    const std::string old_copy = dir + "/ko000000";
    ::ko::testing::write_file(old_copy, "ancient\r\n");
    log_copy(old_copy, dir + "/gone.txt", now - 40 * 24 * 60 * 60);
    const std::string other_copy = dir + "/ko000002";
    ::ko::testing::write_file(other_copy, "b text\r\n");
    log_copy(other_copy, dir + "/b.txt", now - 30);
    host.answers.push_back({ScriptedAnswer::Yes, ""});
    answer("NR");
    run(FILE_C);
    ASSERT_FALSE(host.asked.empty());
    EXPECT_EQ(host.asked[0].prompt, "1 emergency copy is older than 30 days.\n\nDelete it?");
    EXPECT_FALSE(fs::exists(old_copy));
    ASSERT_EQ(host.asked.size(), 3u);
    EXPECT_TRUE(host.asked[1].prompt.starts_with("Copy 1/2 of " + file)) << host.asked[1].prompt;
    EXPECT_TRUE(host.asked[2].prompt.starts_with("Copy 2/2 of " + dir + "/b.txt"));
    // The second copy's file did not exist: it opens as a new text holding the copy.
    EXPECT_EQ(current_window_record().name, dir + "/b.txt");
    EXPECT_EQ(lines(), (std::vector<std::string>{"b text"}));
    EXPECT_TRUE(current_window_record().change_flags & kChangedSinceSaved);
    EXPECT_EQ(used_windows(), 1);

    // With none left the list says so.
    files::delete_emergency_copy(log, copy);
    files::delete_emergency_copy(log, other_copy);
    run(FILE_C);
    EXPECT_TRUE(was_shown("No emergency copies"));
}

} // namespace
} // namespace ko::engine::testing
