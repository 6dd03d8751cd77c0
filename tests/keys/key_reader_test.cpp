#include "keys/key_reader.hpp"

#include <gtest/gtest.h>

#include "engine/core/command_codes.hpp"
#include "key_test_support.hpp"
#include "keys/command_filter.hpp"
#include "keys/key_codes.hpp"
#include "keys/window_byte_reader.hpp"

namespace ko::keys {
namespace {

using namespace ko::engine;
using test::PipeInput;
using test::ReaderFixture;

// A terminal with the PC keyboard's codes, so that an Esc followed at once by another key
// is not taken for an escape sequence (the pipe delivers everything at once).
const char* test_terminal = "t\nKEY_F1=003B: KEY_F2=003C: KEY_F3=003D: KEY_F4=003E: KEY_UP=0048:\n";
constexpr const char* F1 = "\xFF\x3B";
constexpr const char* F2 = "\xFF\x3C";
constexpr const char* F3 = "\xFF\x3D";
constexpr const char* F4 = "\xFF\x3E";
constexpr const char* Up = "\xFF\x48";

struct Result {
    int status = 0;
    int character = 0;
    int command = 0;
    bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Result& r) {
    return os << "{status " << r.status << ", char " << r.character << ", command " << r.command
              << "}";
}

// get_key over the typed bytes, key after key, until the input ends.
std::vector<Result> get_keys(ReaderFixture& f, const std::string& key_file,
                             const std::string& typed) {
    f.tables.terminal = test::terminal_section(test_terminal, "t");
    f.tables.definitions = test::definitions(key_file);
    PipeInput input(typed);
    f.reader.source = &input.source();
    std::vector<Result> out;
    while (!input.source().ended()) {
        Result r;
        r.status = get_key(f.reader, false, false, r.character, r.command);
        if (r.status == 0 && r.character == 0 && r.command == 0 && input.source().ended()) break;
        out.push_back(r);
    }
    f.reader.source = nullptr; // the input ends here; the fixture lives on
    return out;
}

TEST(GetKey, MultiKeySequencesCompareEverythingTyped) {
    ReaderFixture f;
    const std::string file = "FILE_S=^Q,83\nBLOCK_B=^K,66\nUP=KEY_UP\n";
    // ^K S is no definition: nothing happens (the file is not saved) and the user hears it.
    EXPECT_EQ(get_keys(f, file, "\x0BS"), (std::vector<Result>{{0, 0, 0}}));
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(get_keys(f, file,
                       "\x0B"
                       "B"
                       "\x11"
                       "S"),
              (std::vector<Result>{{0, 0, BLOCK_B}, {0, 0, FILE_S}}));
    // A broken sequence is dropped whole, the next key starts afresh.
    EXPECT_EQ(get_keys(f, file, std::string("\x0B") + Up + "x"),
              (std::vector<Result>{{0, 0, 0}, {0, 'x', 0}}));
    EXPECT_EQ(get_keys(f, file, "ab"), (std::vector<Result>{{0, 'a', 0}, {0, 'b', 0}}));
}

TEST(GetKey, TheFirstDefinitionThatFitsDecides) {
    ReaderFixture f;
    EXPECT_EQ(get_keys(f, "ESC=27\nFILE=27,70\n", "\x1B"), (std::vector<Result>{{0, 0, ESC}}));
    EXPECT_EQ(get_keys(f, "FILE=27,70\nESC=27\n",
                       "\x1B"
                       "F"),
              (std::vector<Result>{{0, 0, FILE}}));
    // Listed after the longer one, Esc waits for its second key; the input ends meanwhile.
    EXPECT_TRUE(get_keys(f, "FILE=27,70\nESC=27\n", "\x1B").empty());
}

TEST(GetKey, KeyCodesWithoutDefinitionGiveNothingAndAssignmentsComeFirst) {
    ReaderFixture f;
    f.tables.assignments.push_back({KEY_F2, "make"});
    f.tables.assignments.push_back({KEY_F3, "ls"});
    EXPECT_EQ(get_keys(f, "HELP=KEY_F1\nBLOCK=KEY_F3\n", std::string(F1) + F2 + F3 + F4),
              (std::vector<Result>{{0, 0, HELP}, {0, 0, -1}, {0, 0, -2}, {0, 0, 0}}));
}

TEST(GetKey, LearnBufferPlaysAndRecords) {
    ReaderFixture f;
    struct Learn {
        std::vector<Result> played{{0, 0, BLOCK}, {0, 'c', 0}};
        std::vector<Result> recorded;
    } learn;
    f.reader.learn.context = &learn;
    f.reader.learn.next_played_item = [](void* c, int& character, int& command, int&) {
        auto& l = *static_cast<Learn*>(c);
        if (l.played.empty()) return false;
        character = l.played.front().character;
        command = l.played.front().command;
        l.played.erase(l.played.begin());
        return true;
    };
    f.reader.learn.record_item = [](void* c, int mouse, int character, int command) {
        static_cast<Learn*>(c)->recorded.push_back({mouse, character, command});
    };
    EXPECT_EQ(get_keys(f, "UP=KEY_UP\n", std::string("x") + Up),
              (std::vector<Result>{{0, 0, BLOCK}, {0, 'c', 0}, {0, 'x', 0}, {0, 0, UP}}));
    EXPECT_EQ(learn.recorded, (std::vector<Result>{{0, 'x', 0}, {0, 0, UP}}));
}

// get_command over typed bytes with the text editor's table.
struct CommandRun {
    std::vector<int> statuses;
    std::vector<int> commands;
};

CommandRun get_commands(ReaderFixture& f, const std::string& typed, bool edit_allowed,
                        bool prompts = true) {
    f.tables.terminal = test::terminal_section(test_terminal, "t");
    f.tables.definitions =
        test::definitions("ESC=27\nHELP=KEY_F1\nFILE=KEY_F3\nBLOCK=KEY_F4\nFORMAT=^F\nMARK_SET=^"
                          "Z\nEX_AND_SAVE=^E\nUP=KEY_UP\n"
                          "FORMAT_U=^U\nDELLINE=^Y\n");
    CommandTable table;
    EXPECT_EQ(build_text_command_table(table, edit_allowed, 0), 0);
    PipeInput input(typed);
    f.reader.source = &input.source();
    CommandRun run;
    while (!input.source().ended()) {
        int command = 0;
        const int status = get_command(f.reader, table, prompts, command);
        if (status == 0 && command == 0 && input.source().ended()) break;
        run.statuses.push_back(status);
        run.commands.push_back(command);
    }
    return run;
}

TEST(GetCommand, GroupPromptsSelectByTheSecondKey) {
    ReaderFixture f;
    CommandRun run = get_commands(f, std::string(F4) + "n", true);
    EXPECT_EQ(run.commands, std::vector<int>{BLOCK_A}); // append, upper-cased
    EXPECT_EQ(run.statuses, std::vector<int>{0});
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.messages[0].starts_with("BLOCK: Beg End All")) << f.messages[0];

    const struct {
        std::string typed;
        int command;
    } cases[] = {
        {"\x1A"
         "0",
         117},
        {"\x1A"
         "9",
         126},
        {std::string(F3) + "e", FILE_E},
        {std::string(F4) + "g", 155},
        {"\x06u", FORMAT_U},
        {std::string(F4) + "z", 0}, // no such second key
    };
    for (const auto& c : cases) {
        run = get_commands(f, c.typed, true);
        EXPECT_EQ(run.commands, std::vector<int>{c.command}) << c.typed;
    }
}

TEST(GetCommand, EscCancelsAndAnotherCommandKeyOpensItsOwnPrompt) {
    ReaderFixture f;
    CommandRun run = get_commands(f, std::string(F4) + "\x1B" + "x", true);
    EXPECT_EQ(run.statuses, (std::vector<int>{-1, 'x'}));
    ASSERT_EQ(f.messages.size(), 2u);
    EXPECT_EQ(f.messages[1], ""); // the prompt is cleared

    f.messages.clear();
    run = get_commands(f, std::string(F4) + F3 + "q", true);
    EXPECT_EQ(run.commands, std::vector<int>{FILE_Q});
    ASSERT_EQ(f.messages.size(), 2u);
    EXPECT_TRUE(f.messages[1].starts_with("FILE: Quit Write-to Append-to Save save&Exit"))
        << f.messages[1];

    run = get_commands(f, std::string(F4) + Up, true); // a plain command key leaves the prompt
    EXPECT_EQ(run.commands, std::vector<int>{UP});
}

TEST(GetCommand, CharactersControlsAndCommandsOutsideTheTable) {
    ReaderFixture f;
    const CommandRun run = get_commands(f,
                                        "a\x01\x05\x15"
                                        "\x19",
                                        true);
    // 'a' typed; ^A unbound; EX_AND_SAVE and FORMAT_U alone are not in the table; DELLINE is.
    EXPECT_EQ(run.statuses, (std::vector<int>{'a', 0, 0, 0, 0}));
    EXPECT_EQ(run.commands, (std::vector<int>{0, 0, 0, 0, DELLINE}));
}

TEST(GetCommand, ViewModeLeavesOutChangesAndNarrowsThePrompts) {
    ReaderFixture f;
    CommandRun run = get_commands(f, std::string(F4) + "\x19" + F3 + "s" + F3 + "q", false);
    EXPECT_EQ(run.commands,
              (std::vector<int>{0, 0, 0, FILE_Q})); // BLOCK, DELLINE, FILE S do nothing
    ASSERT_EQ(f.messages.size(), 2u);
    EXPECT_TRUE(f.messages[0].starts_with("FILE: Quit  Write-to  Append-to  Pick"))
        << f.messages[0];
    EXPECT_EQ(f.messages[0].find("Save"), std::string::npos);
    EXPECT_EQ(f.messages[1], f.messages[0]);
    f.messages.clear();
    run = get_commands(f, "\x06w\x06u\x06i", false);
    EXPECT_EQ(run.commands, (std::vector<int>{FORMAT_W, 0, 0}));
    EXPECT_TRUE(f.messages.front().starts_with("FORMAT: find-Case/Dir/Word-toggle TabSize"));
    EXPECT_EQ(f.messages.front().find("Indent"), std::string::npos);
}

TEST(GetCommand, WithoutPromptsAGroupCommandGivesNothing) {
    ReaderFixture f;
    const CommandRun run = get_commands(f, std::string(F4) + "n", true, false);
    EXPECT_EQ(run.commands, (std::vector<int>{0, 0}));
    EXPECT_EQ(run.statuses, (std::vector<int>{0, 'n'}));
    EXPECT_TRUE(f.messages.empty());
}

TEST(GetCommand, MenuCommandDuringAPromptCancelsItAndIsNotCarriedOut) {
    ReaderFixture f;
    f.tables.terminal =
        test::terminal_section(test::read_text(test::data_dir() + "/term.cod"), "ibm");
    f.tables.definitions = test::definitions("BLOCK=KEY_F4\n");
    CommandTable table;
    ASSERT_EQ(build_text_command_table(table, true, 0), 0);
    WindowInput input;
    static WindowInput* pumped = nullptr;
    pumped = &input;
    input.wait_for_event = [](void*) {
        post_menu_command(*pumped, FILE_S); // the user picks a menu item instead
        return true;
    };
    KeyEvent f4;
    ASSERT_TRUE(key_event_from_host({host_key::f1 + 3, 0}, f4));
    push_key_event(input, f4);
    WindowKeySource source(input);
    f.reader.source = &source;
    int command = 0;
    EXPECT_EQ(get_command(f.reader, table, true, command), -1);
    EXPECT_EQ(take_menu_command(input), 0);
}

TEST(CommandTable, LimitOf229EntriesWithKeyAssignments) {
    CommandTable table;
    // The commands added beside the original ones (Ctrl+Q, suspend, F5 8, F3 C, each of the
    // last two once alone and once in its group; F6 /, F6 %, F6 # and F6 $, and the two
    // character-set commands) take room from the assignments.
    EXPECT_EQ(build_text_command_table(table, true, 20), 0);
    EXPECT_EQ(table.entries.size(), max_command_entries);
    // The assignments follow the single commands, in their order.
    std::size_t first = 0;
    while (first < table.entries.size() && table.entries[first].command != -1)
        ++first;
    ASSERT_LT(first + 19, table.entries.size());
    EXPECT_EQ(table.entries[first + 19].command, -20);
    static std::string fatal;
    fatal.clear();
    EXPECT_EQ(build_text_command_table(table, true, 21, [](const char* m) { fatal = m; }), 1);
    EXPECT_EQ(fatal, "maxNkeys too small");
    EXPECT_EQ(build_text_command_table(table, false, 25), 0); // view mode has fewer entries
}

} // namespace
} // namespace ko::keys
