#pragma once
// Parses a text on a thread of its own, so that no key waits for the parser: the editor hands
// over each version of the text with the edits that made it, and the screen takes the latest
// snapshot that is ready, whatever version it is of, and asks it the colours of the rows shown.
//
// The thread starts in start() through platform::start_quiet_thread and is stopped and joined
// by stop() or the destructor; a parse under way is cancelled then. The worker never touches
// the caller's state: it reads only the texts it is given.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/outcome.hpp"
#include "syntax/syntax_tree.hpp"

namespace ko::syntax {

// One version of the text. `edits`, in the order made, lead from the version handed over
// before to this one; `fresh` asks for a whole parse instead (a text loaded or reloaded).
struct TextVersion {
    std::shared_ptr<const std::string> text;
    std::uint64_t version = 0;
    std::vector<TextEdit> edits;
    bool fresh = false;
};

class SyntaxWorker {
  public:
    SyntaxWorker();
    ~SyntaxWorker();
    SyntaxWorker(const SyntaxWorker&) = delete;
    SyntaxWorker& operator=(const SyntaxWorker&) = delete;

    // Loads `language` (query from `query_dir`) and starts the thread. `published` is called
    // on the worker's thread after each new snapshot (to wake the screen); it must not block.
    // A failure to load, or to start a thread, leaves the worker stopped.
    platform::Outcome start(const Language& language, const std::string& query_dir,
                            std::function<void()> published);
    // Hands over a version; one not yet taken by the worker is merged with it (its edits
    // first), so the worker always parses the newest text.
    void submit(TextVersion next);
    // The newest snapshot published; null before the first.
    std::shared_ptr<const SyntaxSnapshot> latest() const;
    // The message of the last parse that failed (the size rule), empty after one that worked.
    std::string message() const;
    // Stops the thread, cancelling a parse under way, and joins it.
    void stop();

  private:
    void work();

    SyntaxTree m_tree; // the worker's own once started
    std::function<void()> m_published;
    std::thread m_thread;
    std::atomic<std::size_t> m_cancel{0};

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_has_pending = false;
    TextVersion m_pending;
    std::shared_ptr<const SyntaxSnapshot> m_latest;
    std::string m_message;
};

} // namespace ko::syntax
