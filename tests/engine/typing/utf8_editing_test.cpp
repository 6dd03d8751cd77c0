// Editing a UTF-8 text: whatever the commands, every line stays valid UTF-8, the cursor never
// stands inside a character, and undoing everything gives the original bytes back.

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/navigation/text_columns.hpp"
#include "engine/typing_fixture.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::engine::testing {
namespace {

// Adds helpers that load a text as UTF-8 and type characters as the key path hands them over.
class Utf8Editing : public TypingTest {
  protected:
    void start_utf8(const std::vector<std::string>& text) {
        // Must be set before start, or the text would be loaded as 8-bit.
        engine().options.default_utf8 = 1;
        start(text);
        ASSERT_TRUE(utf8_text());
    }
    // A character as the key path hands it over: its Windows-1252 byte, or the Unicode form.
    void type_character(char32_t ch) {
        std::string bytes;
        platform::append_utf8(bytes, ch);
        // ASCII goes over as its own code, and any other character as kUnicodeCharacter plus its
        // code point.
        run(0,
            ch < 0x80 ? static_cast<int>(ch) : platform::kUnicodeCharacter + static_cast<int>(ch));
    }
};

// Twelve seeded runs each take 250 random steps, about a third of them typed characters. After
// every step each line must be valid UTF-8 and the cursor must stand at a character start. At the
// end, undo must restore the original bytes.
TEST_F(Utf8Editing, RandomCommandsKeepTheTextValidAndUndoGivesItBack) {
    const std::vector<std::string> original = {
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e plain",
        "e\xcc\x81\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9 \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa",
        "", "\xce\xb1\xce\xb2\xce\xb3\t\xd0\xb4\xd0\xb0 \xed\x95\x9c\xea\xb5\xad\xec\x96\xb4",
        "ascii only line"};
    const std::vector<int> commands = {
        RIGHT,     LEFT,    UP,      DOWN,    LBEGIN,  LEND,    WLEFT,   WRIGHT,  DELCHAR,
        BACKSPACE, ENTER,   TAB,     TABCHAR, INSREPL, SRIGHT,  SLEFT,   SDOWN,   SWRIGHT,
        BLOCK_Y,   BLOCK_C, BLOCK_M, BLOCK_P, BLOCK_O, BLOCK_F, BLOCK_W, BLOCK_U, DELLINE};
    const std::vector<char32_t> typed = {U'x',          U' ',      U'\u03b1', U'\u65e5',
                                         U'\U0001F600', U'\u00e9', U'\u0301', U'\u0416'};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        start_utf8(original);
        std::mt19937 random(seed);
        // Each entry holds a step and the state after it; history gives the last six for a failure
        // message.
        std::vector<std::string> done; // what was done, for a failure's message
        const auto history = [&done] {
            std::string text;
            for (std::size_t i = done.size() > 6 ? done.size() - 6 : 0; i < done.size(); ++i)
                text += done[i] + "\n";
            return text;
        };
        for (int step = 0; step < 250; ++step) {
            if (random() % 3 == 0) {
                const char32_t ch = typed[random() % typed.size()];
                type_character(ch);
                done.push_back("type U+" + std::to_string(static_cast<unsigned>(ch)));
            } else {
                const int code = commands[random() % commands.size()];
                run(code);
                done.push_back("command " + std::to_string(code));
            }
            // Records the cursor, its line and the block bounds and kind, so a failure shows where
            // the text went wrong.
            done.back() += " -> " + std::to_string(cursor_line()) + ":" +
                           std::to_string(cursor_column()) + " " + line_text(cursor_line()) +
                           " block " + std::to_string(engine().values.block_begin.line) + ":" +
                           std::to_string(engine().values.block_begin.column) + "-" +
                           std::to_string(engine().values.block_end.line) + ":" +
                           std::to_string(engine().values.block_end.column) + " kind " +
                           std::to_string(engine().options.block_kind);
            // Invalid lines are dumped in hex into the step's entry before the check below, so the
            // failing bytes appear in the message.
            for (int line = 1; line <= engine().values.line_count; ++line) {
                if (platform::is_valid_utf8(line_text(line))) continue;
                for (unsigned char c : line_text(line)) {
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%02x ", c);
                    done.back() += hex;
                }
            }
            for (int line = 1; line <= engine().values.line_count; ++line) {
                ASSERT_TRUE(platform::is_valid_utf8(line_text(line)))
                    << "seed " << seed << " step " << step << " line " << line << "\n"
                    << history();
            }
            const int line = cursor_line();
            const std::string text = line_text(line);
            const int column = cursor_column();
            // Only right behind a joiner just typed may the cursor stand inside a cluster.
            const Position typed = engine().values.typing_point;
            // typing_point equal to the cursor means a character was just typed there, where a
            // joiner may leave the cursor inside a cluster.
            const bool behind_joiner = typed.line == line && typed.column == column;
            // Columns behind the last byte hold no character, so they are not checked.
            if (column <= static_cast<int>(text.size()) && !behind_joiner) {
                ASSERT_EQ(char_start_column(line, column), column)
                    << "seed " << seed << " step " << step << "\n"
                    << history();
            }
        }
        // Undo everything: the original bytes come back.
        for (int i = 0; i < 5000 && lines() != original; ++i)
            run(MISC_U);
        EXPECT_EQ(lines(), original) << "seed " << seed;
        // The reset clears the screen, host and message hook too, so they are reattached before
        // the next seed's start.
        reset_engine();
        engine().screen = &screen;
        engine().host = &host;
        install_message_hook(status_writer);
    }
}

TEST_F(Utf8Editing, StatusShowsTheDisplayColumn) {
    // After two RIGHT moves the byte column is 7 but the display column is 5, because the two
    // characters passed take more bytes than columns; the status line must show the display
    // column.
    start_utf8({"\xe6\x97\xa5\xe6\x9c\xac!"});
    run(RIGHT);
    run(RIGHT);
    EXPECT_EQ(cursor_column(), 7);
    EXPECT_EQ(cursor_display_column(), 5);
    EXPECT_TRUE(screen.message_line().find("Col: 5") != std::string::npos) << screen.message_line();
}

} // namespace
} // namespace ko::engine::testing
