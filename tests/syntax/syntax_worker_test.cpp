#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>

#include "syntax/syntax_worker.hpp"
#include "syntax_support.hpp"

namespace ko::syntax {
namespace {

using testing::query_dir;

// Counts the worker's publications, so that a test waits for them without polling.
class Publications {
  public:
    void published() {
        {
            const std::lock_guard lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    // Waits (at most 30 s) until `worker` has published `version`.
    bool wait_for(const SyntaxWorker& worker, std::uint64_t version) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
            const auto latest = worker.latest();
            return latest && latest->version() == version;
        });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Typing on the caller's thread while the worker parses, and the screen reading the latest
// snapshot meanwhile: the last version's colours are those of a fresh parse of its text.
TEST(SyntaxWorkerThreads, TypingWhileParsing) {
    Publications publications;
    SyntaxWorker worker;
    ASSERT_FALSE(
        worker.start(*find_language("c"), query_dir(), [&] { publications.published(); }).failed());
    std::string text;
    for (int i = 0; i < 300; ++i)
        text +=
            "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; } /* c */\n";
    std::uint64_t version = 1;
    worker.submit({std::make_shared<const std::string>(text), version, {}, true});
    std::mt19937 random(7);
    const std::string typed[] = {"x", "\"", "/*", "*/", "\n", "}", "int y;", "MAX"};
    for (int key = 0; key < 200; ++key) {
        const std::uint32_t at = random() % (text.size() + 1);
        const std::string& piece = typed[random() % std::size(typed)];
        const TextPoint point = point_after({}, std::string_view(text).substr(0, at));
        text.insert(at, piece);
        worker.submit({std::make_shared<const std::string>(text),
                       ++version,
                       {edit_of(at, point, "", piece)}});
        // The screen's side: whatever snapshot is there answers for its own text.
        if (const auto latest = worker.latest()) {
            for (const Span& span : latest->spans(0, 400)) {
                EXPECT_LE(span.end, latest->text().size());
            }
        }
    }
    ASSERT_TRUE(publications.wait_for(worker, version));
    const auto latest = worker.latest();
    EXPECT_EQ(latest->text(), text);
    SyntaxTree fresh;
    ASSERT_FALSE(fresh.load(*find_language("c"), query_dir()).failed());
    ASSERT_FALSE(fresh.parse(reader_of(text), text.size()).failed());
    EXPECT_EQ(latest->spans(0, text.size()), fresh.spans(0, text.size(), reader_of(text)));
    EXPECT_EQ(worker.message(), "");
    worker.stop();
}

// Stopping while a long parse runs cancels it and joins; the size rule says its message.
TEST(SyntaxWorkerThreads, StopDuringAParseAndTheSizeRule) {
    Publications publications;
    SyntaxWorker worker;
    ASSERT_FALSE(
        worker.start(*find_language("python"), query_dir(), [&] { publications.published(); })
            .failed());
    std::string large;
    while (large.size() < kLargestColouredText + 1)
        large += "def f(x):\n    return [x] * 2\n";
    worker.submit({std::make_shared<const std::string>(large), 1, {}, true});
    ASSERT_TRUE(publications.wait_for(worker, 1));
    EXPECT_EQ(worker.message(), "Too large to colour");
    EXPECT_TRUE(worker.latest()->spans(0, 100).empty());

    large.resize(kLargestColouredText / 2);
    worker.submit({std::make_shared<const std::string>(large), 2, {}, true});
    worker.stop(); // returns at once, the parse under way cancelled
    worker.stop(); // twice is harmless
}

} // namespace
} // namespace ko::syntax
