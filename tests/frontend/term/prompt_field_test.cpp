// A prompt's field in a UTF-8 terminal: typed and pasted characters go in as their UTF-8
// bytes, the cursor and the deleting keys take whole grapheme clusters, and the field is
// shown by display columns (a wide character takes two cells).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/term/find_form.hpp"
#include "frontend/term/line_edit_cases.hpp"
#include "frontend/term/prompt_field.hpp"
#include "frontend/term/terminal_host.hpp"
#include "platform/unicode_text.hpp"

namespace ko::term {
namespace {

using namespace testing;

const std::string kAcute = "e\xCC\x81";                                     // e + combining acute
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"; // man ZWJ woman
const std::string kFlag = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";               // regional J P
const std::string kSun = "\xE6\x97\xA5";                                    // 日 (wide)

TEST(PromptField, KeysTakeWholeCharacters) {
    const std::vector<LineEditCase> cases = {
        {"TypedCharacterBeyondTheCodePage",
         true,
         "ab",
         1,
         {typed(U'α')},
         "a\xCE\xB1"
         "b",
         3,
         EditOutcome::editing},
        {"TypedWideCharacter",
         true,
         "",
         0,
         {typed(U'日'), typed(U'本')},
         "\xE6\x97\xA5\xE6\x9C\xAC",
         6,
         EditOutcome::editing},
        {"TypedEmoji", true, "", 0, {typed(U'😀')}, "\xF0\x9F\x98\x80", 4, EditOutcome::editing},
        // A key whose character Windows-1252 holds comes as that byte: it is still the
        // character's UTF-8 that goes in.
        {"Windows1252ByteBecomesUtf8",
         true,
         "",
         0,
         {byte_key(0xE9), byte_key(0x80)},
         "\xC3\xA9\xE2\x82\xAC",
         5,
         EditOutcome::editing},
        {"LeftOverCombiningMark",
         true,
         "x" + kAcute,
         4,
         {key(PromptKey::left)},
         "x" + kAcute,
         1,
         EditOutcome::editing},
        {"RightOverJoinedEmoji",
         true,
         kFamily + "z",
         0,
         {key(PromptKey::right)},
         kFamily + "z",
         kFamily.size(),
         EditOutcome::editing},
        {"RightOverFlag",
         true,
         kFlag + kFlag,
         0,
         {key(PromptKey::right)},
         kFlag + kFlag,
         kFlag.size(),
         EditOutcome::editing},
        {"BackspaceTakesTheCluster",
         true,
         "a" + kAcute,
         4,
         {key(PromptKey::backspace)},
         "a",
         1,
         EditOutcome::editing},
        {"DeleteTakesTheJoinedEmoji",
         true,
         "a" + kFamily + "b",
         1,
         {key(PromptKey::erase)},
         "ab",
         1,
         EditOutcome::editing},
        {"DeleteAWideCharacter",
         true,
         kSun + "x",
         0,
         {key(PromptKey::erase)},
         "x",
         0,
         EditOutcome::editing},
        {"TypedBetweenWideCharacters",
         true,
         kSun + kSun,
         0,
         {key(PromptKey::right), byte_key('-')},
         kSun + "-" + kSun,
         4,
         EditOutcome::editing},
        {"NoRoomForTheWholeCharacter",
         true,
         "abcdef",
         6,
         {typed(U'日')},
         "abcdef",
         6,
         EditOutcome::unhandled},
        {"PastedCharacterGoesInWhole",
         true,
         "",
         0,
         {pasted(U'β')},
         "\xCE\xB2",
         2,
         EditOutcome::editing},
        // An 8-bit field keeps its bytes: a typed character it cannot hold is refused, a
        // pasted one becomes "?", one that has a byte goes in as that byte.
        {"EightBitRefusesTypedAlpha", false, "a", 1, {typed(U'α')}, "a", 1, EditOutcome::unhandled},
        {"EightBitPasteWithoutAByte", false, "", 0, {pasted(U'α')}, "?", 1, EditOutcome::editing},
        {"EightBitTakesTheByte", false, "", 0, {typed(U'€')}, "\x80", 1, EditOutcome::editing},
        {"EightBitMovesByBytes",
         false,
         "\xC3\xA9",
         2,
         {key(PromptKey::left)},
         "\xC3\xA9",
         1,
         EditOutcome::editing},
    };
    run_line_edit_cases(cases, 8); // at most 8 bytes
}

// What the field shows in a room of cells, and the caret's cell in it.
TEST(PromptField, ShownByDisplayColumns) {
    const struct {
        const char* name;
        std::string text;
        std::size_t cursor;
        std::size_t room;
        std::string shown;
        std::size_t caret;
    } cases[] = {
        {"CaretBehindTwoWideCharacters", kSun + kSun + "a", 6, 10, kSun + kSun + "a", 4},
        {"CaretBehindACombiningMark", kAcute + "x", 3, 10, kAcute + "x", 1},
        {"AsciiScrollsByBytes", "abcdefgh", 8, 4, "efgh", 4},
        // Scrolled: the first shown character is whole; one cut by the edge is left out.
        {"ScrolledWideCharacters", kSun + kSun + kSun + kSun, 12, 5, kSun + kSun, 4},
        {"ScrolledPastHalfAWideCharacter", "a" + kSun + kSun + kSun, 10, 4, kSun + kSun, 4},
        {"RoomCutsAtAWholeCharacter", kSun + kSun + kSun, 0, 5, kSun + kSun, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditor editor;
        editor.utf8 = true;
        editor.text = c.text;
        editor.cursor = c.cursor;
        const FieldView view = field_view(editor, c.room);
        EXPECT_EQ(view.text, c.shown);
        EXPECT_EQ(view.caret, c.caret);
        EXPECT_LE(view.caret, c.room);
        EXPECT_LE(platform::display_width(view.text), c.room);
    }
}

// Defaults and answers given before are shown as characters: a text that is not valid
// UTF-8 holds Windows-1252 bytes, as the engine reads such an answer.
TEST(PromptField, HistoryShowsCharacters) {
    const std::vector<std::string> history = {"caf\xE9", "\xCE\xB1\xCE\xB2"};
    LineEditor editor;
    editor.utf8 = true;
    editor.history = &history;
    editor.history_index = history.size();
    EXPECT_EQ(edit_line(editor, key(PromptKey::up)), EditOutcome::editing);
    EXPECT_EQ(editor.text, "\xCE\xB1\xCE\xB2");
    EXPECT_EQ(edit_line(editor, key(PromptKey::up)), EditOutcome::editing);
    EXPECT_EQ(editor.text, "caf\xC3\xA9");
    EXPECT_EQ(editor.cursor, editor.text.size());
    EXPECT_EQ(field_form("caf\xE9", false), "caf\xE9");
}

TEST(PromptField, ShortenedInTheMiddleByCells) {
    const std::string text = kSun + kSun + kSun + kSun + kSun + "abc";
    const std::string shown = shorten_to_cells(text, 9, true);
    EXPECT_EQ(shown, kSun + "...abc"); // a wide character that no longer fits is left out
    EXPECT_LE(platform::display_width(shown), 9u);
    EXPECT_EQ(shorten_to_cells("abc", 9, true), "abc");
}

// The find form in a UTF-8 terminal: its fields hold characters, the caret stands at the
// cell behind them, and a text left alone comes back as it was given.
TEST(PromptField, FindFormHoldsCharacters) {
    engine::FindDialogFields fields;
    fields.window_open = true;
    fields.search_text = "\xE9t\xE9"; // "été" from an 8-bit text
    FindForm form = make_find_form(fields, true);
    EXPECT_EQ(form.search.text, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(find_form_fields(form).search_text, "\xE9t\xE9");
    EXPECT_EQ(find_form_key(form, key(PromptKey::clear_line)), EditOutcome::editing);
    for (const char32_t ch : {U'日', U'本'})
        EXPECT_EQ(find_form_key(form, typed(ch)), EditOutcome::editing);
    EXPECT_EQ(find_form_fields(form).search_text, "\xE6\x97\xA5\xE6\x9C\xAC");
    const int width = 60;
    const std::vector<std::string> rows = find_form_rows(form, width);
    const FormCaret caret = find_form_caret(form, width);
    ASSERT_GE(caret.row, 0);
    const std::string& row = rows[static_cast<std::size_t>(caret.row)];
    EXPECT_NE(row.find("\xE6\x97\xA5\xE6\x9C\xAC"), std::string::npos);
    // The caret is behind the two wide characters: four cells after the label.
    EXPECT_EQ(static_cast<std::size_t>(caret.column), platform::display_width(row));
    EXPECT_EQ(find_form_key(form, key(PromptKey::left)), EditOutcome::editing);
    EXPECT_EQ(find_form_caret(form, width).column, caret.column - 2);
}

} // namespace
} // namespace ko::term
