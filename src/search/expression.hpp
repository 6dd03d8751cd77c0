#pragma once
// The thin layer over the GNU regular-expression interface of the C library: POSIX extended
// syntax and 30 match registers. An expression for an 8-bit text runs in the C locale, so
// that "." and "\w" treat each byte the same whatever the user's locale is, with letters
// folded through a translate table when case is ignored; one for a UTF-8 text runs in the
// C.UTF-8 locale, so that "." and bracket expressions match whole characters, with the
// library's own case folding.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/outcome.hpp"

namespace ko::search {

constexpr int kRegisterCount = 30; // the whole match and 29 groups

struct CompiledExpression; // the library's pattern buffer with its tables

struct ExpressionDeleter {
    void operator()(CompiledExpression* expression) const;
};
using Expression = std::unique_ptr<CompiledExpression, ExpressionDeleter>;

// Start and end offsets in the line of the match (register 0) and of its groups; −1 unset.
struct Match {
    std::array<long, kRegisterCount> start{};
    std::array<long, kRegisterCount> end{};
    long length() const { return end[0] - start[0]; }
};

// A compiled expression; failed() with no expression when the text is no valid expression
// (EINVAL and the library's message) or the C.UTF-8 locale is missing (ENOENT).
struct [[nodiscard]] CompiledSearch : platform::Outcome {
    Expression expression;
};

// Compiles `text`; with `ignore_case` the letters a–z and A–Z compare equal (in a UTF-8
// expression every letter and its other case). `utf8`: the text and the lines it will run
// over are UTF-8.
CompiledSearch compile_expression(std::string_view text, bool ignore_case, bool utf8 = false);
// The text the expression was compiled from.
const std::string& expression_text(const CompiledExpression& expression);
// The ignore-case setting the expression was compiled with.
bool compiled_ignoring_case(const CompiledExpression& expression);
// Whether the expression was compiled for UTF-8 texts.
bool compiled_for_utf8(const CompiledExpression& expression);
// Whether the expression refers back to a group ("\1" … "\9"): matching it may take time
// that grows exponentially with the line.
bool uses_back_references(const CompiledExpression& expression);
// A second compiled copy of the expression, for matching on another thread.
Expression copy_expression(const CompiledExpression& expression);

// Runs the expression over the piece [start, end) of `line` and gives the leftmost match
// starting there or later. Unless `at_line_start`, the piece does not begin the line: "^"
// cannot match at its start, and word edges see the byte before it.
bool match_in_line(CompiledExpression& expression, std::string_view line, std::size_t start,
                   std::size_t end, bool at_line_start, Match& match);
// The same with every piece handed to the library: no piece is first passed over for holding
// no byte a match can start with. The two always agree; this one is slower.
bool match_in_line_unfiltered(CompiledExpression& expression, std::string_view line,
                              std::size_t start, std::size_t end, bool at_line_start, Match& match);

// The replacement text for a match in `line`: "\\" gives one backslash, "\d" the text of
// register d when it is set (nothing otherwise); everything else is copied as it stands.
std::string expand_replacement(std::string_view replacement, std::string_view line,
                               const Match& match);
// The same into `text` (its room is kept for the next one).
void expand_replacement(std::string_view replacement, std::string_view line, const Match& match,
                        std::string& text);

} // namespace ko::search
