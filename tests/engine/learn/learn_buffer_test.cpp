// The learn buffer as the key reader sees it: what is recorded, what is played, and how an
// execution over the file ends.

#include "engine/learn/learn_buffer.hpp"

#include "engine/core/command_codes.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/run_loop.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/search/search_state.hpp"
#include "files/learn_file.hpp"
#include "platform/unicode_text.hpp"

namespace ko::engine::testing {
namespace {

using Items = std::vector<std::int16_t>;

class LearnBufferTest : public EngineTest {
  protected:
    void run(int code) { execute_command(code, 0, nullptr, nullptr); }
};

// Plays the buffer as the key reader would: each played item becomes the next command; the
// source ends when nothing more is played.
class PlayedSource final : public CommandSource {
  public:
    int limit = 10000; // a runaway execution fails the test instead of hanging it
    bool next_command(SourceCommand& command) override {
        if (--limit < 0) return false;
        int character = 0;
        int code = 0;
        if (!learn_next_played_item(character, code)) return false;
        command = {code, character, false};
        return true;
    }
};

TEST_F(LearnBufferTest, RecordsWhatTheKeyReaderReadsWhileLearning) {
    open_text({""});
    learn_record_item(0, 'q', 0); // not learning yet
    run(LEARN_B);
    EXPECT_TRUE(engine().learn.learning);
    EXPECT_NE(screen.message_line().find(" learning"), std::string::npos);
    learn_record_item(0, 'a', 0);
    learn_record_item(0, 0, ENTER);
    learn_record_item(0, 0, LEARN); // the learn prompt and its answer are not learned
    learn_record_item(0, 'x', 0);
    learn_record_item(0, 0, BLOCK); // a group key and its letter are
    learn_record_item(0, 'c', 0);
    learn_record_item(0, 0, LEARN);
    learn_record_item(0, 0, ESC);
    learn_record_item(0, 0, -1);                  // a key assignment
    learn_record_item(2, 0, 0);                   // a mouse result
    learn_record_item(0, 0, kContinueAssignment); // the end of a played learn file
    learn_record_item(0, 0, LEARN_E);
    run(LEARN_E);
    EXPECT_FALSE(engine().learn.learning);
    EXPECT_EQ(learn_buffer().items, (Items{'a', -ENTER, -BLOCK, 'c'}));
    run(LEARN_E);
    EXPECT_EQ(screen.message_line(), "Not in learning mode !");
}

TEST_F(LearnBufferTest, LearningRefusesTheCommandsThatUseTheBuffer) {
    open_text({"one"});
    run(LEARN_B);
    for (const int code : {LEARN_X, LEARN_BLOCK, LEARN_FILE, LEARN_W, LEARN_R}) {
        run(code);
        EXPECT_EQ(screen.message_line(), "Still in learning mode !") << code;
    }
    run(LEARN_B);
    EXPECT_EQ(screen.message_line(), "Already in learning mode !");
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(LearnBufferTest, PlaybackDecodesItemsAndSkipsMouseResults) {
    open_text({""});
    learn_set_items({'h', 300, -RIGHT, 0x7FFF, 'i'});
    run(LEARN_X);
    EXPECT_TRUE(engine().learn.playing);
    std::vector<std::pair<int, int>> played;
    int character = 0, command = 0;
    while (learn_next_played_item(character, command))
        played.emplace_back(character, command);
    EXPECT_EQ(played, (std::vector<std::pair<int, int>>{{'h', 0}, {0, RIGHT}, {'i', 0}}));
    EXPECT_FALSE(engine().learn.playing);
}

// A typed character beyond Windows-1252 is recorded whole and played back whole, beside the
// bytes and commands around it.
TEST_F(LearnBufferTest, CharactersBeyondWindows1252AreRecordedAndPlayedWhole) {
    open_text({""});
    run(LEARN_B);
    const int alpha = platform::kUnicodeCharacter + 0x3B1;
    const int smile = platform::kUnicodeCharacter + 0x1F600;
    learn_record_item(0, alpha, 0);
    learn_record_item(0, 0xE9, 0);
    learn_record_item(0, smile, 0);
    learn_record_item(0, 0, RIGHT);
    learn_record_item(0, 0, LEARN_E);
    run(LEARN_E);
    EXPECT_EQ(learn_buffer().items.size(), 6u);
    run(LEARN_X);
    std::vector<std::pair<int, int>> played;
    int character = 0, command = 0;
    while (learn_next_played_item(character, command))
        played.emplace_back(character, command);
    EXPECT_EQ(played,
              (std::vector<std::pair<int, int>>{{alpha, 0}, {0xE9, 0}, {smile, 0}, {0, RIGHT}}));
    // A buffer of such characters alone is played too.
    const auto pair = files::learn_character_items(U'\u65E5');
    learn_set_items({pair[0], pair[1]});
    run(LEARN_X);
    ASSERT_TRUE(learn_next_played_item(character, command));
    EXPECT_EQ(character, platform::kUnicodeCharacter + 0x65E5);
    EXPECT_FALSE(learn_next_played_item(character, command));
}

TEST_F(LearnBufferTest, EmptyBufferSaysSo) {
    open_text({"one"});
    run(LEARN_X);
    int character = 0, command = 0;
    EXPECT_FALSE(learn_next_played_item(character, command));
    EXPECT_EQ(screen.message_line(), "Nothing in learn buffer!");
    run(LEARN_FILE);
    EXPECT_EQ(screen.message_line(), "Nothing in learn buffer!");
    EXPECT_FALSE(engine().learn.executing);
    run(LEARN_W);
    EXPECT_EQ(screen.message_line(), "Nothing to save !");
    run(LEARN_BLOCK);
    EXPECT_EQ(screen.message_line(), "First mark a block !");
}

TEST_F(LearnBufferTest, ExecutionOverTheFileEndsWhenACommandCannotMove) {
    open_text({"a", "b", "c", "d"});
    learn_set_items({'>', -LBEGIN, -DOWN});
    run(LEARN_FILE);
    PlayedSource source;
    run_loop(source);
    EXPECT_GT(source.limit, 0);
    EXPECT_EQ(line_text(1), ">a");
    EXPECT_EQ(line_text(4), ">d");
    EXPECT_EQ(screen.message_line(), "Execute done ...");
    EXPECT_FALSE(engine().learn.executing);
    EXPECT_EQ(learn_buffer().mode, kExecuteNone);
}

int g_interrupt_calls = 0;
bool interrupt_at_once() {
    ++g_interrupt_calls;
    return true;
}

TEST_F(LearnBufferTest, EscStopsAnExecutionThatNeverFails) {
    // Typing and going to the line's start never fail, so only the interrupt check ends this
    // execution. (A buffer that only types is refused before it starts.)
    open_text({""});
    learn_set_items({'z', -LBEGIN});
    g_interrupt_calls = 0;
    engine().hooks.interrupt_requested = interrupt_at_once;
    run(LEARN_FILE);
    PlayedSource source;
    run_loop(source);
    EXPECT_GT(source.limit, 0) << "the execution did not stop";
    EXPECT_GT(g_interrupt_calls, 0);
    EXPECT_EQ(screen.message_line(), "Execute interrupted ...");
    EXPECT_GE(host.beeps, 1);
    EXPECT_FALSE(engine().learn.executing);
}

TEST_F(LearnBufferTest, ExecutionOverTheBlockKeepsTheBlockAndRestoresTheOptions) {
    open_text({"one", "two", "three", "four", "five", "six"});
    engine().values.block_begin = {3, 1, 0};
    engine().values.block_end = {5, -1, 0};
    engine().options.block_persistent = 0;
    learn_set_items({-DOWN, 'x'});
    run(LEARN_BLOCK);
    EXPECT_EQ(engine().options.block_persistent, 1);
    EXPECT_NE(search_state().replace_options.find('B'), std::string::npos);
    PlayedSource source;
    run_loop(source);
    EXPECT_EQ(line_text(3), "three");
    EXPECT_EQ(line_text(4), "xfour");
    EXPECT_EQ(line_text(5), "fxive");
    EXPECT_EQ(line_text(6), "six");
    EXPECT_EQ(screen.message_line(), "Execute done ...");
    EXPECT_EQ(engine().options.block_persistent, 0);
    EXPECT_EQ(search_state().replace_options, "");
    EXPECT_EQ(engine().values.block_begin.line, 3);
}

} // namespace
} // namespace ko::engine::testing
