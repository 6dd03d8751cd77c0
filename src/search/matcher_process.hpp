#pragma once
// A matcher that can be stopped. The expression library cannot stop a match once it runs, and
// a match can take time that grows with the square of a long line ("(a|aa)*c") or
// exponentially with back references. Such matches run in a child process, forked when the
// first of them comes: it holds the expression as it stood then and matches the pieces it is
// sent. The caller waits for each answer asking its stop question every 50 ms; a match it
// stops ends at once with the child, which is killed (the next match forks a new one). The
// child has every signal's default action and is killed with the thread that forked it, so
// that it never outlives the search, nor the program.

#include <cstddef>
#include <functional>
#include <string_view>
#include <sys/types.h>

#include "search/expression.hpp"

namespace ko::search {

class MatcherProcess {
  public:
    // `expression` stays the caller's: it must outlive this object and change only on the
    // thread that calls match().
    explicit MatcherProcess(CompiledExpression& expression);
    ~MatcherProcess();
    MatcherProcess(const MatcherProcess&) = delete;
    MatcherProcess& operator=(const MatcherProcess&) = delete;

    enum class [[nodiscard]] Outcome{
        none,    // no match
        found,   // `match` holds it
        stopped, // `stop` said yes before the answer came; the child is gone
        failed,  // no child could be had: the caller matches itself
    };

    // match_in_line(expression, text, start, end, at_line_start, match) in the child.
    // `same_text`: `text` is the one of the last call (it is not sent again).
    Outcome match(std::string_view text, bool same_text, std::size_t start, std::size_t end,
                  bool at_line_start, Match& match, const std::function<bool()>& stop);

    // The child's process id (0 when none runs), for tests.
    pid_t child() const { return m_pid; }

  private:
    bool start_child();
    void end_child();

    CompiledExpression& m_expression;
    pid_t m_pid = 0;
    int m_socket = -1;
    bool m_text_sent = false; // the child holds the text of the last call
};

} // namespace ko::search
