/*
 * Parses one text on a background thread. start() loads the language and launches work(); submit()
 * hands over text versions, folding any not yet taken into a single pending job; work() parses
 * each job afresh or from its edits and publishes a snapshot with the outcome's message, which
 * latest() and message() read under the mutex. m_cancel is both the stop signal and the parser's
 * cancellation flag; stop() sets it and joins.
 */
#include "syntax/syntax_worker.hpp"

#include "platform/quiet_thread.hpp"

namespace ko::syntax {

// The parser is given the atomic's address as a plain size_t pointer, which needs this layout.
static_assert(sizeof(std::atomic<std::size_t>) == sizeof(std::size_t) &&
                  std::atomic<std::size_t>::is_always_lock_free,
              "the parser reads the cancel flag as a plain size_t");

SyntaxWorker::SyntaxWorker() = default;

SyntaxWorker::~SyntaxWorker() {
    stop();
}

platform::Outcome SyntaxWorker::start(const Language& language, const std::string& query_dir,
                                      std::function<void()> published) {
    // Stopping first keeps a running thread off m_tree while load() changes it.
    stop();
    platform::Outcome loaded = m_tree.load(language, query_dir);
    if (!m_tree.loaded()) return loaded;
    m_tree.set_cancel_flag(reinterpret_cast<const std::size_t*>(&m_cancel));
    m_published = std::move(published);
    // Cleared after stop() set it, or the new thread's first parse would fail at once.
    m_cancel = 0;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    m_thread = platform::start_quiet_thread([this] { work(); });
    if (!m_thread.joinable()) {
        return platform::failure(EAGAIN, "No colours: no thread to parse the text on");
    }
    return loaded; // a query with some patterns left out still says so
}

void SyntaxWorker::submit(TextVersion next) {
    {
        const std::lock_guard lock(m_mutex);
        // A version with edits folds them after those pending and takes its text and version:
        // pending v5 [e1] plus v6 [e2] becomes v6 [e1, e2]. A fresh version replaces the pending
        // job, dropping its edits.
        if (m_has_pending && !next.fresh) {
            m_pending.edits.insert(m_pending.edits.end(), next.edits.begin(), next.edits.end());
            m_pending.text = std::move(next.text);
            m_pending.version = next.version;
        } else {
            m_pending = std::move(next);
            m_has_pending = true;
        }
    }
    m_wake.notify_one();
}

std::shared_ptr<const SyntaxSnapshot> SyntaxWorker::latest() const {
    const std::lock_guard lock(m_mutex);
    return m_latest;
}

std::string SyntaxWorker::message() const {
    const std::lock_guard lock(m_mutex);
    return m_message;
}

void SyntaxWorker::stop() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so the waiting thread's predicate sees it; m_cancel then stops a
        // parse already running.
        m_stopping = true;
    }
    m_cancel = 1;
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void SyntaxWorker::work() {
    for (;;) {
        TextVersion job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_has_pending; });
            if (m_stopping) return;
            job = std::move(m_pending);
            m_pending = {};
            m_has_pending = false;
        }
        const std::string& text = *job.text;
        platform::Outcome outcome;
        // A fresh text, or no tree yet, is parsed from scratch; otherwise the edits are applied in
        // order and the tree reparsed.
        if (job.fresh || !m_tree.parsed()) {
            outcome = m_tree.parse(reader_of(text), text.size());
        } else {
            for (const TextEdit& change : job.edits)
                m_tree.edit(change);
            outcome = m_tree.reparse(reader_of(text), text.size());
        }
        // Only stop() sets the flag, so a cancelled parse publishes nothing.
        if (m_cancel != 0) return; // stopped in the middle of the parse
        std::shared_ptr<const SyntaxSnapshot> snapshot = m_tree.snapshot(job.text, job.version);
        {
            const std::lock_guard lock(m_mutex);
            m_latest = std::move(snapshot);
            m_message = outcome.message;
        }
        // Called on this thread, outside the lock.
        if (m_published) m_published();
    }
}

} // namespace ko::syntax
