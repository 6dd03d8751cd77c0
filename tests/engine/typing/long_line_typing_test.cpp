// Typing into lines long enough that the store keeps a gap at the cursor: the text, the
// cursor, the screen and undo/redo must be exactly what they are for any other line.

#include <random>

#include "engine/navigation/word_chars.hpp"
#include "engine/screen/cell_renderer.hpp"
#include "engine/typing/line_edit.hpp"
#include "engine/typing_fixture.hpp"
#include "engine/undo/undo.hpp"

namespace ko::engine::testing {
namespace {

// A long line whose bytes tell their place apart: letters with a digit every tenth byte.
std::string long_line(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = i % 10 == 0 ? char('0' + i / 10 % 10) : char('a' + i % 26);
    return text;
}

std::string spans_text(const storage::ItemSpans& spans) {
    return span_bytes(spans, 0, spans.length());
}

// The cells row `row` of the window shows for a line of plain letters and digits.
std::string shown(const std::string& text, int left, int width) {
    std::string row;
    for (int i = 0; i < width; ++i) {
        const std::size_t at = std::size_t(left) + std::size_t(i);
        row += at < text.size() ? text[at] : ' ';
    }
    return row;
}

std::string row_bytes(const std::vector<Cell>& cells) {
    std::string row;
    for (const Cell& cell : cells)
        row += char(cell.byte);
    return row;
}

// Where two long texts first differ, instead of both texts in full.
std::string first_difference(const std::string& got, const std::string& expected) {
    if (got == expected) return "same";
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return "lengths " + std::to_string(got.size()) + "/" + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at);
}

std::vector<std::string> three(const std::string& middle) {
    return {"above", middle, "below"};
}

class LongLineTyping : public TypingTest {};

TEST_F(LongLineTyping, RandomEditsInTheMiddleMatchAStringAndUndoRedoAllOfThem) {
    // Blanks are typed too; no trimming, so that the string needs none either.
    engine().options.trim_trailing = 0;
    const std::string original = long_line(std::size_t(storage::kGapFrom) + 5000);
    start({"above", original, "below"}, 2, int(original.size() / 2));
    std::string model = original;
    int column = cursor_column();
    bool insert = true;
    int gapped_checks = 0;
    std::mt19937 rng(13);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };

    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int length = int(model.size());
        switch (pick(0, 10)) {
        case 0:
        case 1:
        case 2:
        case 3: { // a letter, or a blank inside the line
            const char c = column <= length && pick(0, 4) == 0 ? ' ' : char('A' + pick(0, 25));
            if (!insert && column > length) break;
            run(0, static_cast<unsigned char>(c));
            if (insert)
                model.insert(std::size_t(column - 1), 1, c);
            else
                model[std::size_t(column - 1)] = c;
            ++column;
            break;
        }
        case 4:
            if (insert && column > 1) {
                run(BACKSPACE);
                model.erase(std::size_t(column - 2), 1);
                --column;
            }
            break;
        case 5:
            if (column <= length) {
                run(DELCHAR);
                model.erase(std::size_t(column - 1), 1);
            }
            break;
        case 6: {
            const int k = pick(0, std::min(column - 1, 120));
            for (int i = 0; i < k; ++i)
                run(LEFT);
            column -= k;
            break;
        }
        case 7: {
            const int k = pick(0, std::min(length - column + 1, 120));
            for (int i = 0; i < k; ++i)
                run(RIGHT);
            column += k;
            break;
        }
        case 8:
            run(INSREPL);
            insert = !insert;
            break;
        case 10: { // a word move, as the same move over the string goes
            const int direction = pick(0, 1) == 1 ? 1 : -1;
            run(direction > 0 ? WRIGHT : WLEFT);
            column = word_move_in(model, column, direction);
            break;
        }
        default: { // the line as the screen and the undo records read it, its gap in place
            const storage::ItemSpans spans = line_spans(2);
            if (spans.back_length > 0) ++gapped_checks;
            ASSERT_EQ(first_difference(spans_text(spans), model), "same");
            const EngineValues& v = engine().values;
            const std::vector<std::vector<Cell>> rows = render_window();
            ASSERT_EQ(row_bytes(rows[std::size_t(1 - v.top)]), shown(model, v.left, v.columns - 1));
            break;
        }
        }
        ASSERT_EQ(cursor(), (Position{2, column, 0}));
    }
    EXPECT_GT(gapped_checks, 0); // the line did keep a gap while it was read
    EXPECT_TRUE(lines() == three(model));

    for (int i = 0; i < 3100; ++i)
        run(MISC_U);
    EXPECT_TRUE(lines() == three(original));
    for (int i = 0; i < 3100; ++i)
        run(MISC_R);
    EXPECT_TRUE(lines() == three(model));
}

TEST_F(LongLineTyping, DeletingACharacterRecordsOnlyThatCharacterForUndo) {
    const std::string original = long_line(std::size_t(storage::kGapFrom) + 100);
    start({original}, 1, 1000);
    run(DELCHAR);
    run(BACKSPACE);
    for (const UndoRecord* r = *engine().values.undo_list; r != nullptr; r = r->older)
        EXPECT_EQ(r->length0, 1); // not the rest of the line behind it
    run(MISC_U);
    run(MISC_U);
    EXPECT_EQ(first_difference(line_text(1), original), "same");
    EXPECT_EQ(cursor(), (Position{1, 1000, 0}));
}

struct LongLineCase {
    const char* name;
    void (*setup)(Options&);
    std::string (*before)(const std::string& line);
    int column;
    int command; // run before the typing (0: none)
    const char* typed;
    // The line expected from the line before.
    std::string (*after)(const std::string& before);
};

const LongLineCase kLongLineCases[] = {
    // With escape display 1 every stray ESC of the line goes after a change.
    {"StrayEscapesAreDropped", [](Options& o) { o.escape_display = 1; },
     [](const std::string& line) { return "\x1b" + line + "\x1b"; }, 40000, 0, "x",
     [](const std::string& before) {
         std::string after = before.substr(1, before.size() - 2);
         return after.insert(39998, "x");
     }},
    // Trailing blanks are trimmed at the first change, far from the cursor.
    {"TrailingBlanksAreTrimmed", [](Options& o) { o.trim_trailing = 1; },
     [](const std::string& line) { return line + "    "; }, 30000, 0, "ab",
     [](const std::string& before) {
         std::string after = before.substr(0, before.size() - 4);
         return after.insert(29999, "ab");
     }},
    // With a last column, inserting pushes the byte at it out; the bytes behind it stay.
    {"TheLastColumnPushesOut", [](Options& o) { o.last_column = 200; },
     [](const std::string& line) { return line; }, 100, 0, "Q",
     [](const std::string& before) {
         std::string after = before;
         after.erase(199, 1);
         return after.insert(99, "Q");
     }},
    {"TypingBehindTheEndPads", [](Options& o) { o.trim_trailing = 1; },
     [](const std::string& line) { return line; }, int(storage::kGapFrom) + 9005, 0, "z",
     [](const std::string& before) { return before + "    z"; }},
    // DELCHAR within a last column: blanks fill the place at it, the rest stays.
    {"DelcharFillsAtTheLastColumn", [](Options& o) { o.last_column = 300; },
     [](const std::string& line) { return line; }, 100, DELCHAR, "",
     [](const std::string& before) {
         std::string after = before;
         after.erase(99, 1);
         return after.insert(299, " ");
     }},
    {"ReplaceModeOverwrites", [](Options& o) { o.insert_mode = 0; },
     [](const std::string& line) { return line; }, 50000, 0, "XYZ",
     [](const std::string& before) { return std::string(before).replace(49999, 3, "XYZ"); }},
};

class LongLineCases : public TypingTest, public ::testing::WithParamInterface<LongLineCase> {};

TEST_P(LongLineCases, GiveTheLineOfAShortOne) {
    const LongLineCase& c = GetParam();
    c.setup(engine().options);
    const std::string before = c.before(long_line(std::size_t(storage::kGapFrom) + 9000));
    start({before}, 1, c.column);
    if (c.command != 0) run(c.command);
    type(c.typed);
    const std::string expected = c.after(before);
    EXPECT_EQ(first_difference(spans_text(line_spans(1)), expected), "same");
    EXPECT_EQ(first_difference(line_text(1), expected), "same");
    EXPECT_EQ(engine().values.line_count, 1);
    for (const char* k = c.typed; *k != '\0'; ++k)
        run(MISC_U);
    if (c.command != 0) run(MISC_U);
    EXPECT_EQ(first_difference(line_text(1), before), "same");
}

INSTANTIATE_TEST_SUITE_P(Options, LongLineCases, ::testing::ValuesIn(kLongLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ko::engine::testing
