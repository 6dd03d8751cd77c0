/*
 * Evaluates the query predicates that tree-sitter only reports and leaves to the caller. read()
 * walks each pattern's flat list of predicate steps, turns each #eq?, #match? and #any-of? (with
 * their not- and any- prefixes) into a Predicate, compiles regular expressions once, and stores
 * the predicates by pattern index. satisfied() then tests a match against its pattern's list,
 * reading each captured node's text through a TextReader. read() must run before satisfied(); a
 * pattern whose predicate is malformed or whose regular expression does not compile is disabled in
 * the query and named in the returned text.
 */
#include "syntax/query_predicates.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <tree_sitter/api.h>

#include <optional>

namespace ko::syntax {

namespace {

// Frees a compiled pattern when the last shared_ptr holding it goes, so copies of a Predicate
// share one compiled expression.
struct RegexDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

// The node's bytes [start, end) are read through `reader`, so the reader must read the text the
// tree was parsed from.
std::string node_text(const TSNode& node, const TextReader& reader) {
    return read_bytes(reader, ts_node_start_byte(node), ts_node_end_byte(node));
}

} // namespace

struct Predicate {
    enum class Test { equal, match, any_of };
    Test test = Test::equal;
    bool negated = false;  // #not-eq?: the test fails
    bool any_node = false; // #any-eq?: one node of a quantified capture suffices
    std::uint32_t capture = 0;
    std::optional<std::uint32_t> other_capture; // #eq? @a @b
    std::vector<std::string> values;            // #eq? @a "x", #any-of? @a "x" "y"
    std::shared_ptr<pcre2_code> regex;

    // `other` is the text of the second capture of "#eq? @a @b"; without it the text is compared
    // with the first literal argument.
    bool test_text(const std::string& text, const std::string* other) const {
        switch (test) {
        case Test::equal:
            return other ? text == *other : text == values.front();
        case Test::any_of:
            for (const std::string& value : values) {
                if (text == value) return true;
            }
            return false;
        case Test::match: {
            // Match data is made from the pattern and freed on each call; failing to allocate it
            // counts as no match.
            pcre2_match_data* data = pcre2_match_data_create_from_pattern(regex.get(), nullptr);
            if (!data) return false;
            const int found = pcre2_match(regex.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                                          text.size(), 0, 0, data, nullptr);
            pcre2_match_data_free(data);
            // pcre2_match returns a negative value both for no match and for an error, so either
            // fails the test.
            return found >= 0;
        }
        }
        // Reached by no Test value; it keeps every path of the function returning.
        return false;
    }
};

QueryPredicates::QueryPredicates() = default;
QueryPredicates::~QueryPredicates() = default;

std::string QueryPredicates::read(TSQuery* query) {
    std::string problems;
    const std::uint32_t patterns = ts_query_pattern_count(query);
    // One list per pattern, empty when the pattern has no predicates, so satisfied() can index by
    // a match's pattern_index directly.
    m_patterns.assign(patterns, {});
    for (std::uint32_t pattern = 0; pattern < patterns; ++pattern) {
        std::uint32_t count = 0;
        const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query, pattern, &count);
        std::uint32_t i = 0;
        while (i < count) {
            // One predicate: a name, its arguments, then a "done" step.
            std::uint32_t end = i;
            while (end < count && steps[end].type != TSQueryPredicateStepTypeDone)
                ++end;
            const std::uint32_t first = i;
            // `i` moves past the "done" step before any `continue` below, so a skipped predicate
            // never stops the walk.
            i = end + 1;
            if (steps[first].type != TSQueryPredicateStepTypeString) continue;
            std::uint32_t length = 0;
            const char* name_text =
                ts_query_string_value_for_id(query, steps[first].value_id, &length);
            std::string name(name_text, length);
            if (name.empty() || name.back() != '?') continue; // a directive
            Predicate predicate;
            // Prefixes are stripped in this order: "not-any-eq?" becomes negated, any_node and
            // "eq?"; "any-of?" loses "any-" and becomes "of?".
            if (name.starts_with("not-")) {
                predicate.negated = true;
                name.erase(0, 4);
            }
            if (name.starts_with("any-")) {
                predicate.any_node = true;
                name.erase(0, 4);
            }
            if (name == "eq?") {
                predicate.test = Predicate::Test::equal;
            } else if (name == "match?") {
                predicate.test = Predicate::Test::match;
            } else if (name == "of?") { // #any-of?
                predicate.test = Predicate::Test::any_of;
                // "any-" here is part of the name any-of?, not the quantifier taken off above, so
                // the flag is cleared again.
                predicate.any_node = false;
            } else {
                continue; // a predicate of other uses: it does not restrict
            }
            // A usable predicate has a name, a capture, then at least one argument: `#eq? @a "x"`
            // gives end - first = 3. A bad one disables the whole pattern, and `break` reads none
            // of its later predicates; the name reported is the one left after stripping prefixes,
            // with patterns counted from 1.
            if (end - first < 3 || steps[first + 1].type != TSQueryPredicateStepTypeCapture) {
                problems += problems.empty() ? "" : ", ";
                problems += "#" + name + " in pattern " + std::to_string(pattern + 1);
                ts_query_disable_pattern(query, pattern);
                break;
            }
            predicate.capture = steps[first + 1].value_id;
            // A later capture argument overwrites an earlier one; strings are kept in order, and
            // for #match? the first is the expression.
            for (std::uint32_t step = first + 2; step < end; ++step) {
                if (steps[step].type == TSQueryPredicateStepTypeCapture) {
                    predicate.other_capture = steps[step].value_id;
                } else {
                    const char* value =
                        ts_query_string_value_for_id(query, steps[step].value_id, &length);
                    predicate.values.emplace_back(value, length);
                }
            }
            if (predicate.test == Predicate::Test::match) {
                int error = 0;
                PCRE2_SIZE offset = 0;
                const std::string& pattern_text = predicate.values.front();
                pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_text.data()),
                                                 pattern_text.size(), 0, &error, &offset, nullptr);
                if (!code) {
                    problems += problems.empty() ? "" : ", ";
                    problems += "the pattern \"" + pattern_text + "\"";
                    ts_query_disable_pattern(query, pattern);
                    break;
                }
                predicate.regex.reset(code, RegexDeleter{});
            }
            // Only fully read predicates are kept; those of a pattern disabled later stay stored,
            // but the query no longer yields that pattern.
            m_patterns[pattern].push_back(std::move(predicate));
        }
    }
    return problems;
}

bool QueryPredicates::satisfied(const TSQueryMatch& match, const TextReader& reader) const {
    // A pattern index beyond the stored lists (read() not run for this query) is not restricted.
    if (match.pattern_index >= m_patterns.size()) return true;
    for (const Predicate& predicate : m_patterns[match.pattern_index]) {
        std::optional<std::string> other;
        if (predicate.other_capture) {
            for (std::uint16_t c = 0; c < match.capture_count; ++c) {
                if (match.captures[c].index == *predicate.other_capture) {
                    other = node_text(match.captures[c].node, reader);
                    break;
                }
            }
            // When the second capture has no node in this match, the predicate is skipped rather
            // than failed.
            if (!other) continue;
        }
        // For a capture holding several nodes: with texts "x", "y", "x" and #eq? @a "x", `all` is
        // false so the match fails, while #any-eq? passes on `any`; a negation flips each node's
        // result before either is taken.
        bool seen = false;
        bool all = true;
        bool any = false;
        for (std::uint16_t c = 0; c < match.capture_count; ++c) {
            if (match.captures[c].index != predicate.capture) continue;
            seen = true;
            const bool passed = predicate.test_text(node_text(match.captures[c].node, reader),
                                                    other ? &*other : nullptr) != predicate.negated;
            all = all && passed;
            any = any || passed;
        }
        // A capture with no node (an optional part left out) does not restrict the match.
        if (seen && !(predicate.any_node ? any : all)) return false;
    }
    return true;
}

} // namespace ko::syntax
