#include "search/search_lines.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/unicode_text.hpp"
#include "search/byte_find.hpp"
#include "search/escape_syntax.hpp"
#include "search/matcher_process.hpp"
#include "search/required_literal.hpp"
#include "search/utf8_matching.hpp"

namespace ko::search {

namespace {

// Columns of one line where a hit may lie (1-based, inclusive; hi may be below lo).
struct Window {
    long lo = 1;
    long hi = 0;
};

// The byte column of the first character of `text` whose first cell is at or right of
// display column `display` (1-based); behind the end one byte a cell.
long first_at_display(std::string_view text, long display) {
    const std::size_t offset =
        platform::offset_at_display_column(text, static_cast<std::size_t>(display - 1));
    if (offset < text.size() &&
        static_cast<long>(platform::display_width(text, offset)) + 1 < display)
        return static_cast<long>(platform::next_cluster(text, offset)) + 1;
    return static_cast<long>(offset) + 1;
}

Window window_of(const SearchRequest& r, int line, std::string_view text) {
    const auto length = static_cast<long>(text.size());
    Window w{1, length};
    const BlockLimits& b = r.block;
    if (!b.active) return w;
    if (b.column_block && b.display_columns) {
        w.lo = first_at_display(text, b.begin_column);
        if (b.end_column != -1)
            w.hi = std::min<long>(length, first_at_display(text, b.end_column + 1L) - 1);
        return w;
    }
    if (b.column_block) {
        w.lo = b.begin_column;
        if (b.end_column != -1) w.hi = std::min<long>(length, b.end_column);
        return w;
    }
    if (line == b.begin_line) w.lo = b.begin_column;
    if (line == b.end_line && b.end_column != -1) w.hi = std::min<long>(length, b.end_column);
    return w;
}

// Byte comparison tables: letters folded when case is ignored, TAB as space while tabs are
// kept in the text; one table for each of the four combinations, made once.
using FoldTable = std::array<unsigned char, 256>;

constexpr FoldTable make_fold(bool ignore_case, bool keep_tabs) {
    FoldTable fold{};
    for (int i = 0; i < 256; ++i) {
        int f = i;
        if (ignore_case && i >= 'a' && i <= 'z') f = i - 'a' + 'A';
        if (keep_tabs && i == '\t') f = ' ';
        fold[static_cast<std::size_t>(i)] = static_cast<unsigned char>(f);
    }
    return fold;
}

constexpr std::array<FoldTable, 4> kFoldTables = {make_fold(false, false), make_fold(true, false),
                                                  make_fold(false, true), make_fold(true, true)};

const FoldTable& fold_table(bool ignore_case, bool keep_tabs) {
    return kFoldTables[(ignore_case ? 1U : 0U) + (keep_tabs ? 2U : 0U)];
}

bool is_word_at(const SearchRequest& r, std::string_view text, long index) {
    if (!r.word_table || index < 0 || index >= static_cast<long>(text.size())) return false;
    return (*r.word_table)[static_cast<unsigned char>(text[static_cast<std::size_t>(index)])];
}

bool is_utf8_word(const SearchRequest& r, char32_t ch) {
    if (ch < 0x80) return r.word_table && (*r.word_table)[ch];
    return r.utf8_word_char ? r.utf8_word_char(ch) : platform::is_alphanumeric_code_point(ch);
}

// Whether a character (a letter with its combining marks, an emoji sequence: what the cursor
// steps over as one) begins at byte offset `offset` of `text`, or the text ends there.
bool is_cluster_start(std::string_view text, std::size_t offset) {
    if (!is_character_start(text, offset)) return false;
    if (offset == 0 || offset >= text.size()) return true;
    // Plain ASCII on both sides is always a boundary (CR LF aside, which lines never hold).
    if (static_cast<unsigned char>(text[offset]) < 0x80 &&
        static_cast<unsigned char>(text[offset - 1]) < 0x80)
        return true;
    return platform::cluster_start(text, offset) == offset;
}

// In a UTF-8 text: the hit [column, column + length) splits no character, and with whole
// words only no word character touches it.
bool utf8_accepted(const SearchRequest& r, std::string_view text, long column, long length) {
    const auto begin = static_cast<std::size_t>(column - 1);
    const auto end = static_cast<std::size_t>(column - 1 + length);
    if (!is_cluster_start(text, begin) || !is_cluster_start(text, end)) return false;
    if (!r.find_word) return true;
    char32_t ch = 0;
    if (code_point_before(text, begin, ch) && is_utf8_word(r, ch)) return false;
    return !(code_point_from(text, end, ch) && is_utf8_word(r, ch));
}

// Whole words only: nothing of a word touches the hit [column, column + length).
bool word_accepted(const SearchRequest& r, std::string_view text, long column, long length) {
    if (r.utf8) return utf8_accepted(r, text, column, length);
    if (!r.find_word) return true;
    return !is_word_at(r, text, column - 2) && !is_word_at(r, text, column - 1 + length);
}

// A string search within lines, with the pattern folded once.
class StringMatcher {
  public:
    StringMatcher(const SearchRequest& r, std::string_view pattern)
        : m_request(r), m_fold(fold_table(r.ignore_case, r.keep_tabs)) {
        m_pattern.reserve(pattern.size());
        m_plain = true;
        for (const char c : pattern) {
            const unsigned char f = fold(c);
            m_pattern.push_back(static_cast<char>(f));
            // A byte that another byte folds onto cannot be found with a plain byte search.
            if ((r.ignore_case && f >= 'A' && f <= 'Z') || (r.keep_tabs && f == ' '))
                m_plain = false;
        }
        const auto first = static_cast<unsigned char>(m_pattern[0]);
        m_variants.push_back(first);
        if (r.ignore_case && first >= 'A' && first <= 'Z')
            m_variants.push_back(static_cast<unsigned char>(first - 'A' + 'a'));
        if (r.keep_tabs && first == ' ') m_variants.push_back('\t');
    }

    long length() const { return static_cast<long>(m_pattern.size()); }

    // First hit at a column in [from, last_start]; 0 when none.
    long forward(std::string_view text, long from, long last_start) const {
        while (from <= last_start) {
            const long s = next_candidate(text, from, last_start);
            if (s == 0) return 0;
            if (matches_at(text, s) && word_accepted(m_request, text, s, length())) return s;
            from = s + 1;
        }
        return 0;
    }

    // Last hit at a column in [first_start, from]; 0 when none.
    long backward(std::string_view text, long from, long first_start) const {
        for (long s = from; s >= first_start; --s) {
            if (fold(text[static_cast<std::size_t>(s - 1)]) !=
                static_cast<unsigned char>(m_pattern[0]))
                continue;
            if (matches_at(text, s) && word_accepted(m_request, text, s, length())) return s;
        }
        return 0;
    }

  private:
    unsigned char fold(char c) const { return m_fold[static_cast<unsigned char>(c)]; }

    bool matches_at(std::string_view text, long column) const {
        const char* at = text.data() + column - 1;
        if (m_plain) return std::memcmp(at, m_pattern.data(), m_pattern.size()) == 0;
        for (std::size_t i = 0; i < m_pattern.size(); ++i) {
            if (fold(at[i]) != static_cast<unsigned char>(m_pattern[i])) return false;
        }
        return true;
    }

    // The next column in [from, last_start] whose byte folds to the pattern's first byte.
    long next_candidate(std::string_view text, long from, long last_start) const {
        const char* base = text.data();
        const auto span = static_cast<std::size_t>(last_start - from + 1);
        if (m_plain) {
            // Whole-pattern search at memory speed when no byte of it needs folding.
            const void* hit = memmem(base + from - 1, span + m_pattern.size() - 1, m_pattern.data(),
                                     m_pattern.size());
            return hit ? static_cast<const char*>(hit) - base + 1 : 0;
        }
        // Each further variant is looked for only in front of the nearest place found so far.
        const char* begin = base + from - 1;
        const char* best = begin + span;
        for (const unsigned char v : m_variants) {
            const void* hit = std::memchr(begin, v, static_cast<std::size_t>(best - begin));
            if (hit) best = static_cast<const char*>(hit);
        }
        return best < begin + span ? best - base + 1 : 0;
    }

    const SearchRequest& m_request;
    const FoldTable& m_fold;
    std::string m_pattern;
    std::vector<unsigned char> m_variants; // the bytes that fold onto the pattern's first
    bool m_plain = false;                  // no byte of the pattern compares other than as itself
};

// Whether an expression can tell a TAB from a space: it names either (or a byte below them
// that may start a range over them), or a class or collating name, which may hold one and
// not the other. Dots, "\s", "\w", word edges and brackets of other bytes take both alike
// (whole words only compares them with the word characters, which may hold a space).
bool tells_tab_from_space(std::string_view expression) {
    for (std::size_t i = 0; i < expression.size(); ++i) {
        const auto byte = static_cast<unsigned char>(expression[i]);
        if (byte <= ' ') return true;
        if (byte == '[' && i + 1 < expression.size() &&
            (expression[i + 1] == ':' || expression[i + 1] == '.' || expression[i + 1] == '='))
            return true;
    }
    return false;
}

struct LineHit {
    long column = 0; // 0: none
    long length = 0;
    bool interrupted = false;
};

// A string search within the lines of a UTF-8 text with case ignored: characters folded by
// Unicode's rules, so that a hit's length in bytes may differ from the search text's.
class FoldedMatcher {
  public:
    FoldedMatcher(const SearchRequest& r, std::string_view pattern)
        : m_request(r), m_pattern(pattern, r.keep_tabs) {}

    // First hit beginning in [from, hi] and ending at or before column `hi`.
    LineHit forward(std::string_view text, long from, long hi) const {
        const auto end = static_cast<std::size_t>(std::max(hi, 0L));
        for (long s = std::max(from, 1L); s <= hi; ++s) {
            const LineHit hit = at(text, s, end);
            if (hit.column > 0) return hit;
        }
        return {};
    }

    // Last hit beginning in [lo, from] and ending at or before column `hi`.
    LineHit backward(std::string_view text, long from, long lo, long hi) const {
        const auto end = static_cast<std::size_t>(std::max(hi, 0L));
        for (long s = std::min(from, hi); s >= std::max(lo, 1L); --s) {
            const LineHit hit = at(text, s, end);
            if (hit.column > 0) return hit;
        }
        return {};
    }

  private:
    LineHit at(std::string_view text, long column, std::size_t end) const {
        const auto offset = static_cast<std::size_t>(column - 1);
        if (!m_pattern.may_begin_with(static_cast<unsigned char>(text[offset]))) return {};
        const long length = m_pattern.match_at(text, offset, end);
        if (length < 0 || !word_accepted(m_request, text, column, length)) return {};
        return {column, length};
    }

    const SearchRequest& m_request;
    FoldedString m_pattern;
};

// The line as an expression sees it: TAB bytes as spaces while tabs are kept, on a copy so
// that the stored line never changes (and no copy where the expression cannot tell them
// apart).
std::string_view matched_text(const SearchRequest& r, bool tabs_matter, std::string_view text,
                              std::string& copy) {
    if (!r.keep_tabs || !tabs_matter || text.find('\t') == std::string_view::npos) return text;
    copy.assign(text);
    std::replace(copy.begin(), copy.end(), '\t', ' ');
    return copy;
}

enum class [[nodiscard]] MatchOutcome{none, found, interrupted};

// When a search asks its interrupt hook: every kInterruptInterval lines, and where matching a
// line may take milliseconds (`timed`: an expression) also once 50 ms have passed since the
// last question, so that a stop is seen at once whatever the lines hold.
class InterruptPace {
  public:
    explicit InterruptPace(bool timed) : m_timed(timed) {}

    bool due() {
        if (++m_lines < kInterruptInterval) {
            // The clock is read every fourth line: a short line is matched in milliseconds.
            if (!m_timed || (m_lines & 3) != 0) return false;
            const auto now = std::chrono::steady_clock::now();
            if (now - m_last < std::chrono::milliseconds(50)) return false;
        }
        m_lines = 0;
        if (m_timed) m_last = std::chrono::steady_clock::now();
        return true;
    }

  private:
    const bool m_timed;
    int m_lines = 0;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

// A line this long may keep one match busy for seconds: its matches run where they can be
// given up.
constexpr std::size_t kLongLine = 2048;

// Runs the expression over pieces of lines. The library cannot stop a match once it runs,
// and a match can take time that grows with the square of a long line ("(a|aa)*c") or
// exponentially with back references: such matches (every match of an expression with back
// references, and every match on a line longer than kLongLine) go to a matcher process while
// this thread keeps asking the interrupt hook; an interrupted match ends with its process.
// Short lines are matched here, at full speed.
class ExpressionRunner {
  public:
    explicit ExpressionRunner(const SearchRequest& r)
        : m_request(r), m_back_references(uses_back_references(*r.expression)) {}

    // `same_text`: `text` is the one of the last call (a further match in the same line).
    MatchOutcome match(std::string_view text, bool same_text, std::size_t start, std::size_t end,
                       bool at_start, Match& m, int line) {
        // Many quick matches in one long line are asked about as one long match is. The clock
        // starts at a line's second match: most lines have one at most.
        if (m_request.interrupted && same_text) {
            const auto now = std::chrono::steady_clock::now();
            if (m_new_text) {
                m_new_text = false;
                m_last_question = now;
            } else if (now - m_last_question >= std::chrono::milliseconds(50)) {
                m_last_question = now;
                m_hook_asked = true;
                if (m_request.interrupted(line)) return MatchOutcome::interrupted;
            }
        } else if (!same_text) {
            m_new_text = true;
        }
        if (m_request.interrupted && (m_back_references || text.size() > kLongLine)) {
            if (!m_process) m_process.emplace(*m_request.expression);
            ++m_handed_over;
            const auto stop = [this, line] {
                m_hook_asked = true;
                return m_request.interrupted(line);
            };
            switch (m_process->match(text, same_text, start, end, at_start, m, stop)) {
            case MatcherProcess::Outcome::found:
                return MatchOutcome::found;
            case MatcherProcess::Outcome::none:
                return MatchOutcome::none;
            case MatcherProcess::Outcome::stopped:
                return MatchOutcome::interrupted;
            case MatcherProcess::Outcome::failed:
                break; // no process to be had: matched here
            }
        }
        return match_in_line(*m_request.expression, text, start, end, at_start, m)
                   ? MatchOutcome::found
                   : MatchOutcome::none;
    }

    // Whether the interrupt hook was asked since the last call (it may have read the text).
    bool take_hook_asked() { return std::exchange(m_hook_asked, false); }
    // How many matches went to the matcher process.
    std::size_t handed_over() const { return m_handed_over; }

  private:
    const SearchRequest& m_request;
    bool m_back_references = false; // every match may run long
    std::optional<MatcherProcess> m_process;
    bool m_hook_asked = false;
    std::size_t m_handed_over = 0;
    bool m_new_text = true; // the clock is not read yet for the text of the last call
    std::chrono::steady_clock::time_point m_last_question = std::chrono::steady_clock::now();
};

// Where TABs stand in runs: whether offset `offset` of the stored `line` lies inside a run of
// TAB bytes, where an empty hit would put text into a TAB.
bool inside_tab_run(const SearchRequest& r, std::string_view line, long offset) {
    return r.tab_runs && offset > 0 && offset < static_cast<long>(line.size()) &&
           line[static_cast<std::size_t>(offset)] == '\t' &&
           line[static_cast<std::size_t>(offset - 1)] == '\t';
}

// The column behind the character at `column` of the stored `line`, where a search goes on
// behind a hit there that was empty or not taken: a whole character (with its combining
// marks) in a UTF-8 text, and behind an empty hit a whole run of TAB bytes where TABs stand
// in runs; else the next byte.
long step_over(const SearchRequest& r, std::string_view line, long column, bool empty) {
    const auto offset = static_cast<std::size_t>(column - 1);
    if (offset >= line.size()) return column + 1;
    if (empty && r.tab_runs && line[offset] == '\t') {
        std::size_t end = offset;
        while (end < line.size() && line[end] == '\t')
            ++end;
        return static_cast<long>(end) + 1;
    }
    if (r.utf8)
        return static_cast<long>(std::max(platform::next_cluster(line, offset), offset + 1)) + 1;
    return column + 1;
}

// Whether a hit [column, column + length) of the expression is taken: whole words only as
// asked, whole characters, and no empty hit inside a TAB.
bool expression_hit_accepted(const SearchRequest& r, std::string_view line, std::string_view seen,
                             long column, long length) {
    if (length == 0 && inside_tab_run(r, line, column - 1)) return false;
    return word_accepted(r, seen, column, length);
}

// The first hit from `from` on in the line `seen` (the stored line `stored` as the expression
// sees it).
LineHit expression_forward(const SearchRequest& r, ExpressionRunner& runner, int line,
                           std::string_view stored, std::string_view seen, Window w, long from,
                           bool at_start, int skip_empty_at, Match& found) {
    Match& m = found;
    bool same_text = false;
    while (from <= w.hi + 1) {
        const MatchOutcome outcome =
            runner.match(seen, same_text, static_cast<std::size_t>(from - 1),
                         static_cast<std::size_t>(std::max(w.hi, from - 1)), at_start, m, line);
        if (outcome == MatchOutcome::interrupted) return {0, 0, true};
        if (outcome == MatchOutcome::none) return {};
        const long column = m.start[0] + 1;
        const long length = m.length();
        const bool skipped = length == 0 && column == skip_empty_at;
        if (!skipped && expression_hit_accepted(r, stored, seen, column, length))
            return {column, length};
        from = step_over(r, stored, column, length == 0);
        at_start = false;
        same_text = true;
    }
    return {};
}

// The last hit that starts at or before `limit`, scanning the line forward.
LineHit expression_backward(const SearchRequest& r, ExpressionRunner& runner, int line,
                            std::string_view stored, std::string_view seen, Window w, long limit,
                            Match& found) {
    LineHit last;
    Match m;
    long from = w.lo;
    bool at_start = true;
    bool same_text = false;
    while (from <= std::min(limit, w.hi + 1)) {
        const MatchOutcome outcome =
            runner.match(seen, same_text, static_cast<std::size_t>(from - 1),
                         static_cast<std::size_t>(std::max(w.hi, from - 1)), at_start, m, line);
        if (outcome == MatchOutcome::interrupted) return {0, 0, true};
        if (outcome == MatchOutcome::none) break;
        const long column = m.start[0] + 1;
        if (column > limit) break;
        if (expression_hit_accepted(r, stored, seen, column, m.length())) {
            last = {column, m.length()};
            found = m;
        }
        from = step_over(r, stored, column, m.length() == 0);
        at_start = false;
        same_text = true;
    }
    return last;
}

} // namespace

SearchHit search_lines(const SearchRequest& r) {
    const int first = std::max(r.first_line, 1);
    const int last = std::min(r.last_line, storage::item_count(r.list));
    if (r.line < first || r.line > last) return {};
    const bool expression = r.expression != nullptr;
    std::string stored;
    std::string_view bytes = r.bytes;
    if (!expression) {
        if (bytes.empty()) return {};
        if (r.escape_display) {
            stored = escape_display_form(bytes);
            bytes = stored;
        }
    }
    std::optional<StringMatcher> matcher;
    std::optional<FoldedMatcher> folded;
    std::optional<ExpressionRunner> runner;
    const bool tabs_matter =
        expression && (r.find_word || tells_tab_from_space(expression_text(*r.expression)));
    if (expression) {
        runner.emplace(r);
    } else if (r.utf8 && r.ignore_case) {
        folded.emplace(r, bytes);
    } else {
        matcher.emplace(r, bytes);
    }
    const long n = matcher ? matcher->length() : 0;
    std::string copy;
    SearchHit result;
    InterruptPace pace(expression);
    // The list's cursor walks from line to line; it is placed anew after the interrupt hook,
    // which may have looked at the text.
    bool placed = false;
    for (int line = r.line; line >= first && line <= last; line += r.direction) {
        std::int32_t length = 0;
        const char* data = nullptr;
        if (placed) {
            data = r.direction > 0 ? storage::next_item(r.list, &length)
                                   : storage::prev_item(r.list, &length);
        }
        if (!data) data = storage::get_item(r.list, line, &length);
        placed = true;
        const std::string_view text(data, static_cast<std::size_t>(length));
        const Window w = window_of(r, line, text);
        const bool start_line = line == r.line;
        LineHit hit;
        if (expression) {
            const std::string_view seen = matched_text(r, tabs_matter, text, copy);
            if (r.direction > 0) {
                const long from = start_line ? std::max<long>(r.column, w.lo) : w.lo;
                const bool at_start = from == w.lo && !(start_line && r.continuing);
                hit = expression_forward(r, *runner, line, text, seen, w, from, at_start,
                                         start_line ? r.skip_empty_at : 0, result.match);
            } else {
                hit = expression_backward(r, *runner, line, text, seen, w,
                                          start_line ? r.column : w.hi + 1, result.match);
            }
        } else if (folded) {
            if (r.direction > 0) {
                hit =
                    folded->forward(text, start_line ? std::max<long>(r.column, w.lo) : w.lo, w.hi);
            } else {
                hit = folded->backward(text, start_line ? r.column : w.hi, w.lo, w.hi);
            }
        } else if (r.direction > 0) {
            const long from = start_line ? std::max<long>(r.column, w.lo) : w.lo;
            hit.column = matcher->forward(text, from, w.hi - n + 1);
            hit.length = n;
        } else {
            const long from = start_line ? std::min<long>(r.column, w.hi - n + 1) : w.hi - n + 1;
            hit.column = matcher->backward(text, from, w.lo);
            hit.length = n;
        }
        // The list's cursor is placed anew when the hook may have walked the list.
        if (runner && runner->take_hook_asked()) placed = false;
        if (hit.interrupted) {
            result.line = kSearchInterrupted;
            return result;
        }
        if (hit.column > 0) {
            result.line = line;
            result.column = static_cast<int>(hit.column);
            result.length = static_cast<int>(hit.length);
            return result;
        }
        if (pace.due()) {
            placed = false;
            if (r.interrupted && r.interrupted(line)) {
                result.line = kSearchInterrupted;
                return result;
            }
        }
    }
    return {};
}

struct LineSearch::Impl {
    SearchRequest request;
    SearchRequest candidate_request; // how the candidate bytes compare
    std::string stored;              // the search bytes in their stored form
    // The bytes every hit holds: the stored search bytes, or a piece the expression
    // requires; empty when there is none.
    std::string candidate;
    std::optional<StringMatcher> matcher;
    std::optional<StringMatcher> candidates;
    std::optional<FoldedMatcher> folded; // instead of matcher: ignoring case in a UTF-8 text
    Expression expression;               // this object's own copy
    std::string copy;                    // a line with TAB bytes as spaces, for the expression
    bool tabs_matter = false;            // the expression can tell a TAB from a space
    // The candidate scan over a large text: the next place of each byte that folds onto the
    // first search byte, so that no byte of the text is looked at twice for it.
    std::vector<unsigned char> variants;
    mutable std::array<long, 3> next_variant{};
    mutable const char* scanned_text = nullptr;
    mutable std::size_t scanned_size = 0;
    bool plain_candidate = false;     // no byte of the candidate needs folding
    bool letters_only_folded = false; // only letters of the candidate need folding
    // set_stop: the expression's matches that may run long go through the runner.
    SearchRequest runner_request;
    std::optional<ExpressionRunner> runner;
    bool stopped = false;

    // One match of the expression: through the runner when there is one (a stopped match
    // stops the search for good).
    MatchOutcome match(std::string_view text, bool same_text, std::size_t start, std::size_t end,
                       bool at_start, Match& m) {
        if (stopped) return MatchOutcome::interrupted;
        if (!runner) {
            return match_in_line(*expression, text, start, end, at_start, m) ? MatchOutcome::found
                                                                             : MatchOutcome::none;
        }
        const MatchOutcome outcome = runner->match(text, same_text, start, end, at_start, m, 0);
        if (outcome == MatchOutcome::interrupted) stopped = true;
        return outcome;
    }
};

LineSearch::LineSearch(const SearchRequest& request) : m_impl(std::make_unique<Impl>()) {
    Impl& i = *m_impl;
    i.request = request;
    i.request.interrupted = nullptr;
    i.request.list = nullptr;
    i.request.block = {};
    if (request.expression) {
        i.expression = copy_expression(*request.expression);
        i.request.expression = i.expression.get();
        if (!i.expression) return;
        i.tabs_matter = request.find_word || tells_tab_from_space(expression_text(*i.expression));
        // The piece is looked for byte for byte, letters folded as the expression folds them.
        i.candidate = required_literal(expression_text(*i.expression));
        i.candidate_request = SearchRequest{};
        i.candidate_request.ignore_case = compiled_ignoring_case(*i.expression);
    } else {
        i.request.expression = nullptr;
        i.stored = request.escape_display ? escape_display_form(request.bytes)
                                          : std::string(request.bytes);
        i.request.bytes = i.stored;
        const bool folded = i.request.utf8 && i.request.ignore_case;
        if (!i.stored.empty() && folded) i.folded.emplace(i.request, i.stored);
        if (!i.stored.empty() && !folded) i.matcher.emplace(i.request, i.stored);
        // Folded by Unicode's rules, an ASCII text is found in ASCII bytes by ASCII folding: the
        // raw scan may look for it in files of plain ASCII.
        if (!folded || platform::is_ascii(i.stored)) i.candidate = i.stored;
        i.candidate_request = i.request;
        i.candidate_request.find_word = false;
    }
    if (i.candidate.empty()) return;
    i.candidate_request.bytes = i.candidate;
    i.candidates.emplace(i.candidate_request, i.candidate);
    const FoldTable& fold =
        fold_table(i.candidate_request.ignore_case, i.candidate_request.keep_tabs);
    const unsigned char first = fold[static_cast<unsigned char>(i.candidate[0])];
    for (int c = 0; c < 256 && i.variants.size() < i.next_variant.size(); ++c) {
        if (fold[static_cast<std::size_t>(c)] == first)
            i.variants.push_back(static_cast<unsigned char>(c));
    }
    i.plain_candidate = std::none_of(i.candidate.begin(), i.candidate.end(), [&](char c) {
        const unsigned char f = fold[static_cast<unsigned char>(c)];
        return (i.candidate_request.ignore_case && f >= 'A' && f <= 'Z') ||
               (i.candidate_request.keep_tabs && f == ' ');
    });
    i.letters_only_folded =
        !(i.candidate_request.keep_tabs && i.candidate.find_first_of(" \t") != std::string::npos);
}

LineSearch::~LineSearch() = default;

void LineSearch::set_stop(std::function<bool()> stop) {
    Impl& i = *m_impl;
    if (!i.expression || !stop) return;
    i.runner.reset();
    i.runner_request = i.request;
    i.runner_request.interrupted = [stop = std::move(stop)](int /*line*/) { return stop(); };
    i.runner.emplace(i.runner_request);
}

bool LineSearch::stopped() const {
    return m_impl->stopped;
}

bool LineSearch::take_stop_asked() {
    return m_impl->runner && m_impl->runner->take_hook_asked();
}

std::size_t LineSearch::matches_handed_over() const {
    return m_impl->runner ? m_impl->runner->handed_over() : 0;
}

bool LineSearch::searches_utf8() const {
    return m_impl->request.utf8;
}

std::string_view LineSearch::stored_bytes() const {
    return m_impl->stored;
}

std::string_view LineSearch::candidate_bytes() const {
    return m_impl->candidate;
}

long LineSearch::find_candidate(std::string_view text, long from) const {
    const Impl& i = *m_impl;
    if (!i.candidates) return -1;
    const auto n = static_cast<long>(i.candidate.size());
    const auto size = static_cast<long>(text.size());
    const FoldTable& fold =
        fold_table(i.candidate_request.ignore_case, i.candidate_request.keep_tabs);
    if (i.plain_candidate || i.letters_only_folded) {
        if (from + n > size) return -1;
        const std::size_t at =
            find_bytes(text, static_cast<std::size_t>(from), i.candidate, !i.plain_candidate);
        return at == std::string_view::npos ? -1 : static_cast<long>(at);
    }
    if (i.scanned_text != text.data() || i.scanned_size != text.size()) {
        i.scanned_text = text.data();
        i.scanned_size = text.size();
        i.next_variant.fill(-1);
    }
    while (from + n <= size) {
        long best = size;
        for (std::size_t v = 0; v < i.variants.size(); ++v) {
            long& next = i.next_variant[v];
            if (next != size && next < from) {
                const void* at = std::memchr(text.data() + from, i.variants[v],
                                             static_cast<std::size_t>(size - from));
                next = at ? static_cast<const char*>(at) - text.data() : size;
            }
            best = std::min(best, next);
        }
        if (best + n > size) return -1;
        long k = 1;
        while (k < n &&
               fold[static_cast<unsigned char>(text[static_cast<std::size_t>(best + k)])] ==
                   fold[static_cast<unsigned char>(i.candidate[static_cast<std::size_t>(k)])])
            ++k;
        if (k == n) return best;
        from = best + 1;
    }
    return -1;
}

long LineSearch::next_hit(std::string_view line, long column, long* length) const {
    const Impl& i = *m_impl;
    if (i.folded) {
        const LineHit hit =
            i.folded->forward(line, std::max(column, 1L), static_cast<long>(line.size()));
        if (length) *length = hit.length;
        return hit.column;
    }
    if (!i.matcher) return 0;
    if (length) *length = i.matcher->length();
    const long last_start = static_cast<long>(line.size()) - i.matcher->length() + 1;
    return i.matcher->forward(line, std::max(column, 1L), last_start);
}

long LineSearch::next_expression_hit(std::string_view line, long column, bool continuing,
                                     int skip_empty_at, Match& match) {
    Impl& i = *m_impl;
    if (!i.expression || i.stopped) return 0;
    const std::string_view seen = matched_text(i.request, i.tabs_matter, line, i.copy);
    const auto length = static_cast<long>(seen.size());
    long from = std::max(column, 1L);
    bool at_start = from == 1 && !continuing;
    bool same_text = false;
    while (from <= length + 1) {
        const MatchOutcome outcome = i.match(seen, same_text, static_cast<std::size_t>(from - 1),
                                             static_cast<std::size_t>(length), at_start, match);
        if (outcome != MatchOutcome::found) return 0;
        const long found = match.start[0] + 1;
        const bool skipped = match.length() == 0 && found == skip_empty_at;
        if (!skipped && expression_hit_accepted(i.request, line, seen, found, match.length()))
            return found;
        from = step_over(i.request, line, found, match.length() == 0);
        at_start = false;
        same_text = true;
    }
    return 0;
}

namespace {

// Walks the lines `line` … `last_line` forward, stepping through the list instead of looking
// each line up, and asks `interrupted` as an InterruptPace (`timed`) says. `visit(l, bytes, hit)`
// fills `hit` and returns true to end the walk at line `l`.
template <typename Visit>
SearchHit walk_lines_forward(storage::ItemList* list, int line, int last_line,
                             const std::function<bool(int line)>& interrupted, bool timed,
                             Visit visit) {
    SearchHit result;
    last_line = std::min(last_line, storage::item_count(list));
    InterruptPace pace(timed);
    bool placed = false;
    for (int l = std::max(line, 1); l <= last_line; ++l) {
        std::int32_t length = 0;
        const char* data = placed ? storage::next_item(list, &length) : nullptr;
        if (!data) data = storage::get_item(list, l, &length);
        placed = true;
        if (visit(l, std::string_view(data, static_cast<std::size_t>(length)), result))
            return result;
        if (pace.due()) {
            placed = false; // the hook may walk the list
            if (interrupted && interrupted(l)) {
                result.line = kSearchInterrupted;
                return result;
            }
        }
    }
    return result;
}

} // namespace

SearchHit LineSearch::next_line_hit(storage::ItemList* list, int line, int last_line,
                                    const std::function<bool(int line)>& interrupted) const {
    const Impl& i = *m_impl;
    if (!i.matcher && !i.folded) return {};
    return walk_lines_forward(list, line, last_line, interrupted, false,
                              [this](int l, std::string_view bytes, SearchHit& hit) {
                                  long hit_length = 0;
                                  const long column = next_hit(bytes, 1, &hit_length);
                                  if (column <= 0) return false;
                                  hit.line = l;
                                  hit.column = static_cast<int>(column);
                                  hit.length = static_cast<int>(hit_length);
                                  return true;
                              });
}

SearchHit LineSearch::next_expression_line_hit(storage::ItemList* list, int line, int last_line,
                                               const std::function<bool(int line)>& interrupted) {
    if (!m_impl->expression) return {};
    return walk_lines_forward(list, line, last_line, interrupted, true,
                              [this](int l, std::string_view bytes, SearchHit& hit) {
                                  // A long line goes back to the caller, whose search can give up a
                                  // long match.
                                  if (bytes.size() > kLongLine) {
                                      hit.line = l;
                                      return true;
                                  }
                                  const long column =
                                      next_expression_hit(bytes, 1, false, 0, hit.match);
                                  if (column <= 0) return false;
                                  hit.line = l;
                                  hit.column = static_cast<int>(column);
                                  hit.length = static_cast<int>(hit.match.length());
                                  return true;
                              });
}

bool LineSearch::find_all(std::string_view line, std::vector<HitRange>& hits) {
    Impl& i = *m_impl;
    hits.clear();
    const auto length = static_cast<long>(line.size());
    if (i.request.expression) {
        if (!i.expression || i.stopped) return false;
        const std::string_view seen = matched_text(i.request, i.tabs_matter, line, i.copy);
        long from = 1;
        bool at_start = true;
        bool same_text = false;
        Match m;
        while (from <= length + 1) {
            const MatchOutcome outcome =
                i.match(seen, same_text, static_cast<std::size_t>(from - 1),
                        static_cast<std::size_t>(length), at_start, m);
            if (outcome == MatchOutcome::interrupted) {
                hits.clear();
                return false;
            }
            if (outcome == MatchOutcome::none) break;
            const long column = m.start[0] + 1;
            const long size = m.length();
            if (expression_hit_accepted(i.request, line, seen, column, size)) {
                hits.push_back({static_cast<int>(column - 1), static_cast<int>(size)});
                from = size > 0 ? column + size : step_over(i.request, line, column, true);
            } else {
                from = step_over(i.request, line, column, size == 0);
            }
            at_start = false;
            same_text = true;
        }
        return !hits.empty();
    }
    if (i.folded) {
        long from = 1;
        while (from <= length) {
            const LineHit hit = i.folded->forward(line, from, length);
            if (hit.column == 0) break;
            hits.push_back({static_cast<int>(hit.column - 1), static_cast<int>(hit.length)});
            from = hit.column + std::max(hit.length, 1L);
        }
        return !hits.empty();
    }
    if (!i.matcher) return false;
    const long n = i.matcher->length();
    long from = 1;
    while (from <= length - n + 1) {
        const long column = i.matcher->forward(line, from, length - n + 1);
        if (column == 0) break;
        hits.push_back({static_cast<int>(column - 1), static_cast<int>(n)});
        from = column + n;
    }
    return !hits.empty();
}

} // namespace ko::search
