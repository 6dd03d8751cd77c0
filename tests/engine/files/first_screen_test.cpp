// A big file's first screen is drawn while the rest of it is still being read, on a screen
// that shows what it draws at once; the finished text is the same as without it.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/edit_services.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/screen/cell_renderer.hpp"
#include "engine/undo/undo.hpp"
#include "storage/item_list.hpp"
#include "support/temp_dir.hpp"

namespace ko::engine::testing {
namespace {

namespace fs = std::filesystem;

// A headless screen that, like a terminal, puts what is drawn before the user at present().
class PresentingScreen : public HeadlessScreen {
  public:
    PresentingScreen() : HeadlessScreen(40, 5) {}
    bool draws_on_present() const override { return true; }
    void present() override {
        Shown shown;
        shown.rows = dump_cells(render_window());
        shown.message = message_line();
        shown.line_count = engine().values.list ? storage::item_count(engine().values.list) : 0;
        shown.children = children().size();
        presents.push_back(shown);
    }

    struct Shown {
        std::string rows;
        std::string message;
        std::int32_t line_count = 0;
        std::size_t children = 0;
    };
    std::vector<Shown> presents;
};

class FirstScreenTest : public ::testing::Test {
  protected:
    PresentingScreen screen;
    ScriptedHost host;
    ::ko::testing::TempDir scratch;
    std::string dir;

    void SetUp() override {
        reset_engine();
        engine().screen = &screen;
        engine().host = &host;
        install_message_hook(status_writer);
        reset_file_commands();
        reset_edit_services();
        install_file_commands();
        dir = scratch.path();
    }
    void TearDown() override {
        reset_engine();
        reset_file_commands();
        reset_edit_services();
    }

    std::string write_file(const std::string& bytes) {
        const std::string path = dir + "/text.txt";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::string numbered(int count, const std::string& last = "") {
        std::string bytes;
        for (int i = 1; i <= count; ++i)
            bytes += "line " + std::to_string(i) + " of a text that is big enough\r\n";
        return bytes + last;
    }
};

// The rows of the 40 x 5 text area showing lines 1 to 5 (the dump leaves out trailing blanks).
std::string top_rows() {
    std::string rows;
    for (int i = 1; i <= 5; ++i)
        rows += "|line " + std::to_string(i) + " of a text that is big enough\n";
    return rows;
}

TEST_F(FirstScreenTest, BigFileShowsItsTopOnceBeforeTheRestIsRead) {
    const int total = 40000; // 1.6 MB
    const std::string path = write_file(numbered(total));
    ASSERT_EQ(open_window(storage::kFanOut, path.c_str(), true, true), 1);

    ASSERT_EQ(screen.presents.size(), 1u);
    const PresentingScreen::Shown& early = screen.presents.front();
    EXPECT_EQ(early.rows, top_rows());
    EXPECT_EQ(early.message, ("Reading file \"" + path + "\"").substr(0, 80));
    EXPECT_GT(early.line_count, 0);
    EXPECT_LT(early.line_count, total);
    EXPECT_EQ(early.children, 1u);

    // The window made early is the window of the text: no second one.
    EXPECT_EQ(screen.children().size(), 1u);
    EXPECT_EQ(engine().values.line_count, total);
    EXPECT_EQ(line_text(total), "line 40000 of a text that is big enough");
    EXPECT_EQ(dump_cells(render_window()), top_rows());
}

TEST_F(FirstScreenTest, SmallFileIsShownOnlyWhenRead) {
    const std::string path = write_file(numbered(100));
    ASSERT_EQ(open_window(storage::kFanOut, path.c_str(), true, true), 1);
    EXPECT_TRUE(screen.presents.empty());
    EXPECT_EQ(screen.children().size(), 1u);
    EXPECT_EQ(dump_cells(render_window()), top_rows());
}

TEST_F(FirstScreenTest, ReadAgainAsBytesShowsNoSecondEarlyScreen) {
    // Narrowed UTF-8 first, a byte no UTF-8 text holds at the end: the load starts again and
    // keeps the bytes as they are.
    file_commands().settings.detect_utf8 = true;
    const std::string first = "line 1 of a text that is big enough \xC3\xA9";
    const std::string path =
        write_file(first + "\r\n" + numbered(40000, "\xFF\r\n").substr(numbered(1).size()));
    ASSERT_EQ(open_window(storage::kFanOut, path.c_str(), true, true), 1);
    ASSERT_EQ(screen.presents.size(), 1u);
    EXPECT_EQ(screen.presents.front().rows.substr(0, 37), "|line 1 of a text that is big enough ");
    EXPECT_EQ(line_text(1), first);
    EXPECT_EQ(line_text(40001), "\xFF");
    EXPECT_EQ(storage::item_count(engine().values.list), 40001);
    EXPECT_EQ(screen.children().size(), 1u);
}

// A position remembered for the file, as the settings store gives it when the name is entered.
Position g_cursor;
Position g_marker;
void remember_position(const std::string& /*name*/) {
    EngineValues& v = engine().values;
    v.top = g_cursor.line - 1;
    v.row = 1;
    v.col = 1;
    v.markers[3] = g_marker;
    v.block_begin = {2, 1, 0};
    v.block_end = g_marker;
}

TEST_F(FirstScreenTest, RememberedPositionsSurviveTheEarlyScreen) {
    struct Case {
        std::int32_t cursor_line;
        std::int32_t marker_line;
        std::size_t early_screens;
    };
    // The cursor beyond the lines of the early screen waits for the whole file; marks beyond
    // it are kept either way.
    for (const Case& c : {Case{3, 30000, 1}, Case{30000, 35000, 0}}) {
        SCOPED_TRACE(c.cursor_line);
        screen.presents.clear();
        g_cursor = {c.cursor_line, 1, 0};
        g_marker = {c.marker_line, 5, 0};
        engine().hooks.settings_enter_name = remember_position;
        const std::string path = write_file(numbered(40000));
        ASSERT_EQ(open_window(storage::kFanOut, path.c_str(), true, true), 1);
        EXPECT_EQ(screen.presents.size(), c.early_screens);
        const EngineValues& v = engine().values;
        EXPECT_EQ(v.top + v.row, c.cursor_line);
        EXPECT_EQ(v.markers[3].line, c.marker_line);
        EXPECT_EQ(v.block_begin.line, 2);
        EXPECT_EQ(v.block_end.line, c.marker_line);
        close_window();
    }
}

} // namespace
} // namespace ko::engine::testing
