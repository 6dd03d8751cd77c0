/*
 * Tests the fatal-error path. fatal_error writes a message, runs an emergency save, may wait for a
 * key, and then exits with status 1. FatalHooks can replace each of these steps, and the hooks
 * write to standard error so that the death tests can check their order. The tests also cover a
 * list operation given an illegal number, a second fatal error during the save, and an exit hook
 * that returns. A worker thread uses hand_fatal_errors_to with a WorkerEnd so that its fatal error
 * is raised on the main thread, which waits in await_worker.
 */
#include "storage/fatal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

#include "storage/item_list.hpp"
#include "storage/list_helpers.hpp"

namespace ko::storage {
namespace {

using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

class FatalPath : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override {
        set_fatal_hooks({});
        // The handling flag is cleared along with the hooks, so that no later test starts with a
        // fatal error in progress.
        fatal_state().handling = false;
    }
};

// A list of five records for each out-of-range call.
void with_five(const std::function<void(ItemList*)>& call) {
    ItemList* list = create_list();
    testing::append_lines(list, 5);
    call(list);
    destroy_list(list); // not reached: every call below is fatal
}

struct IllegalCase {
    const char* name;
    std::function<void(ItemList*)> call;
    const char* message;
};

TEST_F(FatalPath, EveryIllegalNumberEndsWithStatusOneAndItsMessage) {
    const IllegalCase cases[] = {
        {"get past end", [](ItemList* l) { get_item(l, 6); }, "find_this: Illegal number"},
        {"get zero", [](ItemList* l) { get_item(l, 0); }, "find_this: Illegal number"},
        {"get negative", [](ItemList* l) { get_item(l, -3); }, "find_this: Illegal number"},
        {"insert count+2", [](ItemList* l) { insert_item(l, 7, 1); },
         "insert_item: Illegal number"},
        {"insert zero", [](ItemList* l) { insert_item(l, 0, 1); }, "insert_item: Illegal number"},
        {"insert huge line", [](ItemList* l) { insert_item(l, 1, kMaxLineLength + 1); },
         "insert_item: Illegal number"},
        {"insert_items past end", [](ItemList* l) { insert_items(l, 7, 2); },
         "insert_item: Illegal number"},
        {"insert_items negative n", [](ItemList* l) { insert_items(l, 1, -1); },
         "insert_item: Illegal number"},
        {"insert_items beyond the record limit",
         [](ItemList* l) { insert_items(l, 1, kMaxRecords); }, "insert_item: Illegal number"},
        {"delete count+1", [](ItemList* l) { delete_item(l, 6); }, "delete_item: Illegal number"},
        {"delete zero", [](ItemList* l) { delete_item(l, 0); }, "delete_item: Illegal number"},
        {"delete_items past end", [](ItemList* l) { delete_items(l, 4, 3); },
         "delete_item: Illegal number"},
        {"resize count+1", [](ItemList* l) { resize_item(l, 6, 10); },
         "resize_item: Illegal number"},
        {"resize zero", [](ItemList* l) { resize_item(l, 0, 10); }, "resize_item: Illegal number"},
        {"resize huge line", [](ItemList* l) { resize_item(l, 1, kMaxLineLength + 1); },
         "resize_item: Illegal number"},
        {"length above room",
         [](ItemList* l) { set_item_length(l, get_item(l, 1), item_capacity(get_item(l, 1)) + 1); },
         "set_item_length: Illegal number"},
        {"negative length", [](ItemList* l) { set_item_length(l, get_item(l, 1), -1); },
         "set_item_length: Illegal number"},
        {"splice count+1", [](ItemList* l) { splice_item(l, 6, 0, 0, "x", 1); },
         "splice_item: Illegal number"},
        {"splice zero", [](ItemList* l) { splice_item(l, 0, 0, 0, "x", 1); },
         "splice_item: Illegal number"},
        {"splice past the line's end", [](ItemList* l) { splice_item(l, 1, 7, 0, "x", 1); },
         "splice_item: Illegal number"},
        {"splice removing past the end", [](ItemList* l) { splice_item(l, 1, 4, 3, "x", 1); },
         "splice_item: Illegal number"},
        {"splice negative count", [](ItemList* l) { splice_item(l, 1, 0, -1, "x", 1); },
         "splice_item: Illegal number"},
    };
    for (const IllegalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is matched as a regular expression anywhere in the standard error output.
        EXPECT_EXIT(with_five(c.call), ExitedWithCode(1), c.message);
    }
}

TEST_F(FatalPath, DefaultMessageDropsThePadding) {
    EXPECT_EQ(fatal_text(kFindThisIllegal), "find_this: Illegal number");
    EXPECT_EQ(fatal_text(kReallocOutOfMemory), "REALLOC: out of memory");
    // Without hooks, exactly the message and one newline are written.
    EXPECT_EXIT(fatal_error(kDeleteItemIllegal), ExitedWithCode(1),
                "^delete_item: Illegal number\n$");
}

// The hooks report each step on standard error, where the death test reads them.
void say(const std::string& text) {
    [[maybe_unused]] ssize_t n = ::write(2, text.data(), text.size());
}

// Standard input becomes a pipe holding "xy", so a read neither blocks nor is left unseen.
void feed_stdin() {
    int fds[2];
    // A status of 3 is one the tests never expect, so a failed setup shows as a wrong exit code.
    if (::pipe(fds) != 0 || ::write(fds[1], "xy", 2) != 2) std::_Exit(3);
    ::close(fds[1]);
    ::dup2(fds[0], 0);
}

void report_next_key_and_exit(int status) {
    char key = '-';
    // This reads 'x' if nothing has read standard input yet, or 'y' if the fatal path took one key
    // first.
    [[maybe_unused]] ssize_t got = ::read(0, &key, 1);
    say(std::string("next key ") + key + " exit " + std::to_string(status) + "\n");
    std::_Exit(status);
}

TEST_F(FatalPath, HooksRunInOrderAndOneKeyIsReadWhenAsked) {
    FatalHooks hooks;
    hooks.write_message = [](const char* format) {
        say(std::string("message [") + std::string(fatal_text(format)) + "]\n");
    };
    hooks.emergency_save = [] { say("save\n"); };
    hooks.wait_for_key = [] { return true; };
    hooks.exit_program = report_next_key_and_exit;
    // The expected order is message, save, then exit. The exit hook reads 'y', which proves that
    // the fatal path took exactly the 'x'.
    EXPECT_EXIT(
        {
            feed_stdin();
            set_fatal_hooks(hooks);
            fatal_error(kMallocOutOfMemory);
        },
        ExitedWithCode(1), "^message \\[MALLOC: out of memory\\]\nsave\nnext key y exit 1\n$");
}

TEST_F(FatalPath, NoKeyIsReadUnlessTheHookAsks) {
    FatalHooks hooks;
    hooks.wait_for_key = [] { return false; };
    hooks.exit_program = report_next_key_and_exit;
    // No write_message hook is set, so the default message appears. The exit hook then finds 'x'
    // still unread.
    EXPECT_EXIT(
        {
            feed_stdin();
            set_fatal_hooks(hooks);
            fatal_error(kFindThisIllegal);
        },
        ExitedWithCode(1), "find_this: Illegal number\nnext key x exit 1\n$");
}

TEST_F(FatalPath, ASecondFatalErrorDuringTheSaveExitsAtOnce) {
    FatalHooks hooks;
    hooks.emergency_save = [] {
        say("save started\n");
        // The nested call writes its message and goes straight to the exit hook, so the save never
        // resumes.
        fatal_error(kMallocOutOfMemory);
        say("save returned\n");
    };
    hooks.exit_program = [](int status) {
        say("exit " + std::to_string(status) + "\n");
        std::_Exit(status);
    };
    EXPECT_EXIT(
        {
            set_fatal_hooks(hooks);
            fatal_error(kInsertItemIllegal);
        },
        ExitedWithCode(1),
        AllOf(
            HasSubstr("insert_item: Illegal number\nsave started\nMALLOC: out of memory\nexit 1\n"),
            Not(HasSubstr("save returned"))));
}

TEST_F(FatalPath, AnExitHookThatReturnsStillEndsTheProgram) {
    FatalHooks hooks;
    // Even when this hook returns, fatal_error must still end the process with status 1.
    hooks.exit_program = [](int) {};
    EXPECT_EXIT(
        {
            set_fatal_hooks(hooks);
            fatal_error(kFindThisIllegal);
        },
        ExitedWithCode(1), "find_this");
}

// The save and the exit must run on the main thread, never on the worker that ran out of
// memory: the main thread may be changing the texts the save writes.
TEST_F(FatalPath, AWorkersFatalErrorIsRaisedOnTheMainThread) {
    FatalHooks hooks;
    // It is static so that the capture-free save lambda can read it.
    static std::thread::id main_thread;
    hooks.emergency_save = [] {
        say(std::this_thread::get_id() == main_thread ? "save on main\n" : "save on worker\n");
    };
    EXPECT_EXIT(
        {
            main_thread = std::this_thread::get_id();
            set_fatal_hooks(hooks);
            static WorkerEnd end;
            std::thread worker([] {
                // Registers end for this thread. The worker's fatal_error is then handed to the
                // main thread waiting in await_worker, which runs the save and the exit, so "await
                // returned" is never printed.
                hand_fatal_errors_to(end);
                fatal_error(kMallocOutOfMemory);
            });
            worker.detach(); // it waits for the end of the program, which the main thread makes
            await_worker(end);
            say("await returned\n");
        },
        ExitedWithCode(1), "^MALLOC: out of memory\nsave on main\n$");
}

TEST_F(FatalPath, AWorkerThatFinishesIsAwaitedAndJoined) {
    WorkerEnd end;
    int result = 0;
    std::thread worker([&] {
        hand_fatal_errors_to(end);
        result = 42;
        // Marks the worker as done, which lets await_worker return normally. The thread is then
        // joined and its result read.
        finish_worker(end);
    });
    await_worker(end);
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(end.state.load(), WorkerEnd::kDone);
}

} // namespace
} // namespace ko::storage
