// The program's one command source: what a front end queues (menu commands, pastes, window
// requests, local commands) and its keys come out as the engine's commands in one order.
#include "keys/key_command_source.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "key_test_support.hpp"
#include "keys/key_script.hpp"
#include "keys/window_byte_reader.hpp"
#include "platform/unicode_text.hpp"

namespace ko::keys {
namespace {

// Its queues are filled directly by each test. wait_for_input counts its calls and returns false,
// which tells the source that nothing more will arrive once everything queued has been used.
class FakePort final : public InputPort {
  public:
    bool wait_for_input() override {
        ++waits;
        return false; // nothing more will come
    }
    bool stopped() const override { return stop; }
    bool take_menu_command(ko::engine::SourceCommand& command) override {
        if (menu.empty()) return false;
        command.code = menu.front();
        menu.pop_front();
        return true;
    }
    bool take_paste(std::string& text) override {
        if (paste.empty()) return false;
        // exchange leaves paste empty, so a paste is handed over only once.
        text = std::exchange(paste, {});
        return true;
    }
    // The request is reset to 0 as it is taken; 0 means there is no request.
    int take_window_request() override { return std::exchange(window_request, 0); }
    bool run_local_command(int code) override {
        // FORMAT_F is the only code this port carries out itself. For any other code it returns
        // false.
        if (code != ko::engine::FORMAT_F) return false;
        ++local;
        return true;
    }
    void go_to_window(int n) override { windows.push_back(n); }

    std::deque<int> menu;
    std::string paste;
    int window_request = 0;
    int local = 0;
    int waits = 0;
    bool stop = false;
    std::vector<int> windows;
};

struct CommandSourceTest : ::testing::Test {
    // Reads keys through the ibm section of the shipped term.cod, binds F3 to FILE and the up
    // arrow to UP, and feeds the reader from a WindowInput through WindowKeySource, the way a
    // window front end does.
    CommandSourceTest() {
        f.tables.terminal =
            test::terminal_section(test::read_text(test::data_dir() + "/term.cod"), "ibm");
        f.tables.definitions = test::definitions("FILE=KEY_F3\nUP=KEY_UP\n");
        // Builds the text editor's command table; 0 is expected as success.
        EXPECT_EQ(build_text_command_table(table, true, 0), 0);
        f.reader.source = &keys;
    }
    // Turns an item name such as "KEY_F3" or "q" into its key events and queues them on the window
    // input.
    void press(const char* item) {
        std::vector<KeyEvent> events;
        ASSERT_TRUE(key_events_for_item(item, events)) << item;
        for (const KeyEvent& e : events)
            push_key_event(input, e);
    }
    // Collects (code, character) pairs until next_command returns false; a typed character comes
    // as code 0 with its character.
    std::vector<std::pair<int, int>> drain(KeyCommandSource& source) {
        std::vector<std::pair<int, int>> got;
        ko::engine::SourceCommand c;
        while (source.next_command(c))
            got.emplace_back(c.code, c.character);
        return got;
    }
    test::ReaderFixture f;
    CommandTable table;
    WindowInput input;
    WindowKeySource keys{input};
    FakePort port;
};

TEST_F(CommandSourceTest, QueuedInputBeforeKeysAndTwoKeyCommandsThroughTheFilter) {
    KeyCommandSource source(f.reader, table, port);
    press("KEY_F3");
    press("q");
    press("KEY_UP");
    press("x");
    port.menu = {ko::engine::FILE_S, ko::engine::FORMAT_F};
    port.window_request = 2;
    // Queued menu commands come before the keys. FORMAT_F is run by the port, and the window
    // request goes to go_to_window. Then F3 followed by q reaches the table as one two-key
    // command, FILE_Q, UP comes as itself, and x is typed.
    EXPECT_EQ(
        drain(source),
        (std::vector<std::pair<int, int>>{
            {ko::engine::FILE_S, 0}, {ko::engine::FILE_Q, 0}, {ko::engine::UP, 0}, {0, 'x'}}));
    EXPECT_EQ(port.local, 1); // the front end's own command never reaches the engine
    EXPECT_EQ(port.windows, std::vector<int>{2});
    // The port is waited on only once, after every queued command and key has been used.
    EXPECT_EQ(port.waits, 1);
}

TEST_F(CommandSourceTest, PasteIsTypedWithAutoIndentOffAndOneLineEndPerBreak) {
    auto& options = ko::engine::engine().options;
    options.auto_indent = 1;
    KeyCommandSource source(f.reader, table, port);
    // Each line break becomes one ENTER whether it is written as "\r\n", "\r" or "\n". Of the two
    // control bytes, 0x01 gives no command at all, while the tab is typed.
    port.paste = "a\r\nb\rc\n\x01\td";
    ko::engine::SourceCommand c;
    std::vector<std::pair<int, int>> got;
    while (source.next_command(c)) {
        // Auto-indent stays off for every command that comes from the paste.
        EXPECT_EQ(options.auto_indent, 0);
        got.emplace_back(c.code, c.character);
    }
    const int enter = ko::engine::ENTER;
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 'a'},
                                                     {enter, 0},
                                                     {0, 'b'},
                                                     {enter, 0},
                                                     {0, 'c'},
                                                     {enter, 0},
                                                     {0, '\t'},
                                                     {0, 'd'}}));
    EXPECT_EQ(options.auto_indent, 1); // given back once the paste is typed
}

// A paste is UTF-8: a character of Windows-1252 comes as its byte, any other whole, and a
// byte that begins no character as itself.
TEST_F(CommandSourceTest, PastedCharactersComeWhole) {
    KeyCommandSource source(f.reader, table, port);
    // 'a', then é in two bytes, € in three, α in two, an emoji in four, and a lone 0xFF byte that
    // begins no character.
    port.paste = "a\xC3\xA9\xE2\x82\xAC\xCE\xB1\xF0\x9F\x98\x80\xFF";
    ko::engine::SourceCommand c;
    std::vector<int> typed;
    while (source.next_command(c))
        typed.push_back(c.character);
    const int unicode = platform::kUnicodeCharacter;
    // é and € exist in Windows-1252, so they come as their bytes 0xE9 and 0x80. α and the emoji do
    // not, so they come as kUnicodeCharacter plus their code point. 0xFF comes as itself.
    EXPECT_EQ(typed, (std::vector<int>{'a', 0xE9, 0x80, unicode + 0x3B1, unicode + 0x1F600, 0xFF}));
}

TEST_F(CommandSourceTest, PlayedItemsTakeTheKeyPathAndUnknownOnesStillCountAsSteps) {
    ko::engine::reset_learn_buffer();
    // A group key and its letter, a control character, a code no table knows, a character.
    ko::engine::learn_set_items({-ko::engine::FILE, 'q', 5, -500, 'z'});
    ko::engine::learn_buffer().position = 0;
    KeyCommandSource source(f.reader, table, port);
    EXPECT_EQ(drain(source), (std::vector<std::pair<int, int>>{
                                 {ko::engine::FILE_Q, 0}, {0, 0}, {0, 0}, {0, 'z'}}));
    // Playing ends once the items run out.
    EXPECT_FALSE(ko::engine::engine().learn.playing);
    // The learn buffer is shared engine state, so it is emptied here to keep it out of later
    // tests.
    ko::engine::reset_learn_buffer();
}

TEST_F(CommandSourceTest, StoppedFrontEndTakesNoQueuedKey) {
    KeyCommandSource source(f.reader, table, port);
    press("x");
    // Even though x is already queued, a stopped port makes next_command give nothing.
    port.stop = true;
    EXPECT_TRUE(drain(source).empty());
}

} // namespace
} // namespace ko::keys
