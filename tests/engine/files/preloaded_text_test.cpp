// The first file read on a thread during start-up: the window that opens it takes that text
// when name and read settings are the same, and reads the file itself otherwise.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/edit_services.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/preloaded_text.hpp"
#include "storage/record_arena.hpp"
#include "support/temp_dir.hpp"

namespace ko::engine::testing {
namespace {

namespace fs = std::filesystem;

// Fixture for the read-ahead tests; each test gets the file commands installed afresh and its own
// scratch directory, whose path is kept in dir.
class PreloadedTextTest : public EngineTest {
  protected:
    ::ko::testing::TempDir scratch;
    std::string dir;

    void SetUp() override {
        EngineTest::SetUp();
        reset_file_commands();
        reset_edit_services();
        install_file_commands();
        dir = scratch.path();
    }
    void TearDown() override {
        // Drops any read-ahead text still held before the engine is reset, so none carries over
        // into the next test.
        drop_preloaded_text();
        EngineTest::TearDown();
        reset_file_commands();
        reset_edit_services();
    }

    // Truncates, so writing the same name again replaces the bytes; binary mode keeps the \r\n
    // line ends as written.
    std::string write_file(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

TEST_F(PreloadedTextTest, WindowTakesTheTextReadAheadOnlyWhenNameAndSettingsAgree) {
    struct Case {
        const char* what;
        bool same_name;
        bool same_settings;
    };
    for (const Case& c : {Case{"taken", true, true}, Case{"other name", false, true},
                          Case{"other settings", true, false}}) {
        SCOPED_TRACE(c.what);
        engine().options.tab_spacing = 8;
        // Arena blocks in use before the read-ahead; after close_window the count must be back
        // here, whether the window took the text or not.
        const std::size_t blocks_before = storage::arena_blocks_in_use();
        const std::string path = write_file("text.txt", "read ahead\r\nsecond\r\n");
        const std::string other = write_file("other.txt", "other\r\n");
        preload_text(path);
        // Waiting makes the read-ahead finish before the file is rewritten, so it holds the old
        // bytes.
        wait_for_preloaded_text();
        // What the file holds now shows whether the window read it again.
        write_file("text.txt", "read again\r\n");
        // Changing tab spacing makes read_write_settings() differ from the settings at read-ahead
        // time.
        if (!c.same_settings) engine().options.tab_spacing = 4;

        const std::string opened = c.same_name ? path : other;
        ASSERT_EQ(open_window(storage::kFanOut, opened.c_str(), true, true), 1);
        if (c.same_name && c.same_settings) {
            EXPECT_EQ(line_text(1), "read ahead");
            EXPECT_EQ(line_text(2), "second");
            EXPECT_EQ(engine().values.line_count, 2);
            // Taking the read-ahead text still leaves the usual reading message.
            EXPECT_EQ(screen.message_line(), "Reading file \"" + path + "\"");
        } else {
            EXPECT_EQ(line_text(1), c.same_name ? "read again" : "other");
        }
        // A text nobody took is gone; taking twice finds nothing.
        PreloadedText none;
        // In all three cases nothing is held for path any more: taken in the first, discarded in
        // the others.
        EXPECT_FALSE(take_preloaded_text(path, read_write_settings(), none));
        close_window();
        EXPECT_EQ(storage::arena_blocks_in_use(), blocks_before);
    }
}

// A read-ahead of a file that does not exist still opens as one empty line under that name.
TEST_F(PreloadedTextTest, MissingFileReadAheadOpensAsANewText) {
    const std::string path = dir + "/new.txt";
    preload_text(path);
    ASSERT_EQ(open_window(storage::kFanOut, path.c_str(), true, true), 1);
    EXPECT_EQ(engine().values.line_count, 1);
    EXPECT_EQ(line_text(1), "");
    EXPECT_EQ(current_window_record().name, path);
}

} // namespace
} // namespace ko::engine::testing
