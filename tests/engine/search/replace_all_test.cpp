// Replace all without questions goes through a line at a time and records the run as pieces:
// random texts and settings must give the same text, counts and marks as replacing the hits
// one by one with a Yes to each question, and undo, redo and their by-line forms must give
// back exactly the text before and after the run.

#include <random>

#include "engine/navigation/text_columns.hpp"
#include "engine/search/search_state.hpp"
#include "platform/unicode_text.hpp"

#include "engine/typing_fixture.hpp"

namespace ko::engine::testing {
namespace {

using Lines = std::vector<std::string>;

struct Settings {
    std::string search;
    std::string replacement;
    std::string letters; // dialog letters: "c" match case, "w" whole words
    bool trim_trailing = false;
    bool keep_tabs = false;
    int escape_display = 2;
    int last_column = 0;
};

struct Outcome {
    Lines text;
    std::int64_t replaced = 0;
    std::int64_t truncated = 0;
    Position marker;
    Position block_begin;
    Position block_end;
    Position cursor;
};

class ReplaceAllTest : public TypingTest {
  protected:
    std::mt19937 random;
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    Lines random_text() {
        static const char* const words[] = {"ab",
                                            "AB",
                                            "a",
                                            "b",
                                            " ",
                                            "\t",
                                            "x",
                                            "abab",
                                            "Ab ",
                                            "\x1b"
                                            "A",
                                            "  "};
        Lines text;
        const int count = 1 + pick(8);
        for (int i = 0; i < count; ++i) {
            std::string line;
            const int parts = pick(9);
            for (int k = 0; k < parts; ++k)
                line += words[pick(static_cast<int>(std::size(words)))];
            text.push_back(line);
        }
        return text;
    }

    Settings random_settings() {
        static const char* const searches[] = {"ab", "b", "a", " ", "b ", "A", "ab a"};
        static const char* const replacements[] = {"",     "x", "xy ", "ab",
                                                   "abab", " ", "\t",  "Z\x01"};
        Settings s;
        s.search = searches[pick(static_cast<int>(std::size(searches)))];
        s.replacement = replacements[pick(static_cast<int>(std::size(replacements)))];
        if (pick(2) == 0) s.letters += "c";
        if (pick(3) == 0) s.letters += "w";
        s.trim_trailing = pick(2) == 0;
        s.keep_tabs = pick(2) == 0;
        s.escape_display = pick(3) == 0 ? 1 : 2;
        s.last_column = pick(3) == 0 ? 9 : 0;
        return s;
    }

    // Opens `text` with the settings, a marker and a block spread over it, the cursor on
    // line 1.
    void open(const Lines& text, const Settings& s) {
        Options& o = engine().options;
        o.trim_trailing = s.trim_trailing ? 1 : 0;
        o.keep_tabs = s.keep_tabs ? 1 : 0;
        o.escape_display = static_cast<std::uint8_t>(s.escape_display);
        o.last_column = s.last_column;
        if (engine().values.list) close_window();
        start(text, 1, 1);
        const int last = static_cast<int>(text.size());
        engine().values.markers[1] = {1 + pick(last), 1 + pick(12), 0};
        engine().values.block_begin = {1, 1 + pick(6), 0};
        engine().values.block_end = {last, 2 + pick(10), 0};
    }

    // Replaces every hit; `ask` answers Yes to the question of each hit instead.
    Outcome replace(const Settings& s, bool ask) {
        host.answers.push_back({ScriptedAnswer::Find, s.letters + (ask ? "?" : "*")});
        host.answers.push_back({ScriptedAnswer::Text, s.search});
        host.answers.push_back({ScriptedAnswer::Text, s.replacement});
        if (ask) {
            for (int i = 0; i < 400; ++i)
                host.answers.push_back({ScriptedAnswer::Yes, ""});
        }
        run(REPLSTR);
        host.answers.clear();
        const EngineValues& v = engine().values;
        return {lines(),      search_state().replaced, search_state().truncated,
                v.markers[1], v.block_begin,           v.block_end,
                cursor()};
    }
};

class ReplaceAllWalk : public ReplaceAllTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(ReplaceAllWalk, GivesWhatReplacingOneByOneGivesAndUndoesExactly) {
    random.seed(GetParam());
    for (int round = 0; round < 25; ++round) {
        const Lines text = random_text();
        const Settings s = random_settings();
        SCOPED_TRACE("round " + std::to_string(round) + " search \"" + s.search + "\" by \"" +
                     s.replacement + "\" letters " + s.letters);
        const auto marks = random();

        random.seed(marks);
        open(text, s);
        const Lines opened = lines(); // as reading the text with these settings left it
        const Outcome one_by_one = replace(s, true);

        random.seed(marks);
        open(text, s);
        const Outcome all = replace(s, false);
        EXPECT_EQ(all.text, one_by_one.text);
        EXPECT_EQ(all.replaced, one_by_one.replaced);
        EXPECT_EQ(all.truncated, one_by_one.truncated);
        EXPECT_EQ(all.marker, one_by_one.marker);
        EXPECT_EQ(all.block_begin, one_by_one.block_begin);
        EXPECT_EQ(all.block_end, one_by_one.block_end);
        EXPECT_EQ(all.cursor, one_by_one.cursor);
        if (all.replaced == 0) continue;

        run(MISC_U);
        EXPECT_EQ(lines(), opened);
        run(MISC_R);
        EXPECT_EQ(lines(), all.text);
        for (int i = 0; i < 100 && *engine().values.undo_position; ++i)
            run(MISC_D);
        EXPECT_EQ(lines(), opened);
        for (int i = 0; i < 100; ++i) {
            const UndoRecord* position = *engine().values.undo_position;
            if (position && !position->newer) break;
            run(MISC_E);
        }
        EXPECT_EQ(lines(), all.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReplaceAllWalk, ::testing::Range(1u, 21u));

// The same over UTF-8 texts with Unicode case folding: hits longer or shorter in bytes than
// the search text (the Kelvin sign for k, a final sigma), replacements of several bytes a
// character, and the last column counted in display columns.
TEST_P(ReplaceAllWalk, Utf8TextsGiveWhatReplacingOneByOneGives) {
    random.seed(GetParam());
    engine().options.default_utf8 = 1;
    static const char* const words[] = {"σ", "Σ", "ς", "k",  "K",  "\u212A", "日",
                                        "é", "É", " ", "ab", "Σk", "e\u0301"};
    static const char* const searches[] = {"σ", "k", "σk", "é", "日", "ςK", "e"};
    static const char* const replacements[] = {"", "x", "日本", "Σ", "\u212A", "é"};
    for (int round = 0; round < 25; ++round) {
        Lines text;
        const int count = 1 + pick(6);
        for (int i = 0; i < count; ++i) {
            std::string line;
            const int parts = pick(9);
            for (int k = 0; k < parts; ++k)
                line += words[pick(static_cast<int>(std::size(words)))];
            text.push_back(line);
        }
        Settings s;
        s.search = searches[pick(static_cast<int>(std::size(searches)))];
        s.replacement = replacements[pick(static_cast<int>(std::size(replacements)))];
        if (pick(3) == 0) s.letters += "w";
        s.last_column = pick(3) == 0 ? 9 : 0;
        SCOPED_TRACE("round " + std::to_string(round) + " search \"" + s.search + "\" by \"" +
                     s.replacement + "\" letters " + s.letters);
        const auto marks = random();

        random.seed(marks);
        open(text, s);
        EXPECT_TRUE(utf8_text());
        const Lines opened = lines();
        const Outcome one_by_one = replace(s, true);

        random.seed(marks);
        open(text, s);
        const Outcome all = replace(s, false);
        EXPECT_EQ(all.text, one_by_one.text);
        EXPECT_EQ(all.replaced, one_by_one.replaced);
        EXPECT_EQ(all.truncated, one_by_one.truncated);
        EXPECT_EQ(all.cursor, one_by_one.cursor);
        for (const std::string& line : all.text)
            EXPECT_TRUE(platform::is_valid_utf8(line)) << line;
        if (all.replaced == 0) continue;
        run(MISC_U);
        EXPECT_EQ(lines(), opened);
    }
    engine().options.default_utf8 = 0;
}

// A text of many lines with several hits each, the search and the replacement of different
// lengths: one undo gives back every byte, one redo the replaced text.
TEST_F(ReplaceAllTest, ManyLinesUndoAndRedoInOneStep) {
    Lines text;
    for (int i = 0; i < 3000; ++i)
        text.push_back("line " + std::to_string(i) + " alpha" + std::string(i % 7, ' ') +
                       "ALPHA alphalpha" + (i % 3 == 0 ? "" : " alpha"));
    engine().options.trim_trailing = 0;
    start(text);
    Settings s{"alpha", "be", "", false, false, 2, 0};
    const Outcome all = replace(s, false);
    EXPECT_EQ(all.text[0], "line 0 bebe belpha");
    EXPECT_EQ(all.text[1], "line 1 be be belpha be");
    EXPECT_EQ(all.replaced, 11000);
    run(MISC_U);
    EXPECT_EQ(lines(), text);
    run(MISC_R);
    EXPECT_EQ(lines(), all.text);
}

// Answering All to a question hands the rest of the run to replace all: its records join the
// ones made before, so that one undo takes back the whole run.
TEST_F(ReplaceAllTest, AllAfterSomeQuestionsUndoesAsOneStep) {
    const Lines text{"cat dog cat", "dog", "cat cat dog"};
    start(text);
    host.answers.push_back({ScriptedAnswer::Find, "?"});
    host.answers.push_back({ScriptedAnswer::Text, "cat"});
    host.answers.push_back({ScriptedAnswer::Text, "lion"});
    host.answers.push_back({ScriptedAnswer::Yes, ""});
    host.answers.push_back({ScriptedAnswer::No, ""});
    host.answers.push_back({ScriptedAnswer::All, ""});
    run(REPLSTR);
    EXPECT_EQ(lines(), (Lines{"lion dog cat", "dog", "lion lion dog"}));
    EXPECT_EQ(search_state().replaced, 3);
    run(MISC_U);
    EXPECT_EQ(lines(), text);
    run(MISC_R);
    EXPECT_EQ(lines(), (Lines{"lion dog cat", "dog", "lion lion dog"}));
}

} // namespace
} // namespace ko::engine::testing
