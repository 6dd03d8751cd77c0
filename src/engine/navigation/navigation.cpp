/*
 * Finds matching brackets, counts page breaks, keeps markers and carries out the go-to commands.
 * Brackets come from a mirrored token table, so each token's partner sits at the mirror index.
 * `find_partner` walks byte by byte across lines, counting nesting depth and skipping the letter
 * of each escape pair, and it can be bounded by lines and bytes for the screen mark. Page breaks
 * are form feeds, and also ESC L pairs when escape display is 1. The go-to commands ask for a
 * number, cancel the block and then move with `show_position`.
 */
#include "engine/navigation/navigation.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/number_text.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

// The table is laid out as a mirror: the token at index i pairs with the one at 8 - i, so '(' at 0
// pairs with ')' at 8. Openers sit below the middle blank.
constexpr char kTokens[] = "(<{[ ]}>)";
constexpr int kTokenCount = 9;
constexpr unsigned char kFormFeed = 12;
// The cursor column never passes the longest line the store accepts.
constexpr std::int64_t kMaxColumn = static_cast<std::int64_t>(storage::kMaxLineLength) - 1;

EngineValues& values() {
    return engine().values;
}

bool is_set(const Position& p) {
    return p.line > 0 && p.column > 0;
}

// The index of `c` among the tokens, or −1 (the blank in the middle is none).
int token_index(char c) {
    for (int i = 0; i < kTokenCount; ++i) {
        // The middle blank fills its slot without being a token, so a space never matches.
        if (kTokens[i] == c && c != ' ') return i;
    }
    return -1;
}

// Callers pass only characters that `token_index` accepts, so the index is 0 to 8.
char partner_of(char token) {
    return kTokens[kTokenCount - 1 - token_index(token)];
}

// Indices 0 to 3 are the openers.
bool is_opening(char token) {
    return token_index(token) < kTokenCount / 2;
}

// Whether the byte at `index` is the letter of an escape pair.
bool escape_letter(std::string_view text, std::size_t index) {
    // The byte after ESC is the letter of the pair, never a bracket or a break.
    return index > 0 && static_cast<unsigned char>(text[index - 1]) == kEsc;
}

// The bracket at `column` of `text` or, when there is none, just before it: its token and
// column; false when neither is a bracket.
bool bracket_near(std::string_view text, int column, char& used, int& start_column) {
    const auto length = static_cast<int>(text.size());
    // Outside the line, or on an escape letter, the result is a blank, which `token_index`
    // rejects.
    const auto token_at = [&](int c) {
        if (c < 1 || c > length) return ' ';
        const auto i = static_cast<std::size_t>(c - 1);
        return escape_letter(text, i) ? ' ' : text[i];
    };
    used = token_at(column);
    start_column = column;
    // A caret behind the end of "a(b)" (column 5) finds a blank there and falls back to ')' at
    // column 4.
    if (token_index(used) < 0) {
        used = token_at(column - 1);
        start_column = column - 1;
    }
    return token_index(used) >= 0;
}

// The 1-based columns of the page breaks of `text` up to column `up_to`, counted.
int breaks_in(std::string_view text, std::int64_t up_to, int wanted, int& found_column) {
    const bool pairs = engine().options.escape_display == 1;
    // Only bytes before index `up_to` are scanned, so the byte at column `up_to` is included.
    const auto limit = static_cast<std::size_t>(std::min<std::int64_t>(up_to, text.size()));
    int count = 0;
    for (std::size_t i = 0; i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool pair = pairs && c == kEsc && i + 1 < text.size() && text[i + 1] == 'L';
        if (c != kFormFeed && !pair) continue;
        ++count;
        // A `wanted` of -1 never matches, so every break in range is counted.
        if (count == wanted) {
            found_column = static_cast<int>(i) + 1;
            return count;
        }
        // The 'L' of a pair is skipped so it is not looked at again.
        if (pair) ++i;
    }
    return count;
}

// Asks for a number until the answer is one from `min` up; false on cancel.
bool ask_number(const std::string& prompt, std::string answer, std::int64_t min, std::int64_t max,
                std::int64_t& value) {
    while (true) {
        if (ask_string(prompt, nullptr, answer, 10) != kPromptConfirmed) return false;
        std::int64_t number = 0;
        // A number above `max` or below `min` beeps and asks again, with the last answer offered.
        if (parse_decimal(answer, max, number) && number >= min) {
            value = number;
            return true;
        }
        beep();
        show_message(nullptr);
    }
}

} // namespace

std::optional<Position> goto_page(int page) {
    if (page <= 1) return Position{1, 1, 0};
    const EngineValues& v = values();
    int remaining = page - 1;
    for (int line = 1; line <= v.line_count; ++line) {
        const std::string_view text = line_view(line);
        // A line with neither a form feed nor an ESC cannot hold a break and is skipped without a
        // scan.
        if (std::memchr(text.data(), kFormFeed, text.size()) == nullptr &&
            std::memchr(text.data(), kEsc, text.size()) == nullptr) {
            continue;
        }
        int column = 0;
        remaining -= breaks_in(text, kMaxColumn, remaining, column);
        if (remaining == 0) return Position{line, column, 0};
    }
    return std::nullopt;
}

int page_number() {
    int count = 0;
    int column = 0;
    for (int line = 1; line < cursor_line(); ++line)
        count += breaks_in(line_view(line), kMaxColumn, -1, column);
    count += breaks_in(line_view(cursor_line()), cursor_column(), -1, column);
    return count + 1;
}

// Each `start` met raises the depth and each `partner` lowers it, and the first partner found at
// depth 0 is the match. The byte at `column` itself is never looked at. Without limits the walk is
// unbounded; otherwise every byte costs one unit of budget, and a spent budget gives no match.
std::optional<Position> find_partner(char start, char partner, int line, int column, int direction,
                                     const PartnerLimits* limits) {
    const EngineValues& v = values();
    const int last_column = engine().options.last_column;
    const int first_line = limits ? std::max(1, limits->first_line) : 1;
    const int last_line = limits ? std::min(v.line_count, limits->last_line) : v.line_count;
    long long budget = limits ? limits->bytes : -1;
    int depth = 0;
    // Column 3 searched forwards starts at index 3, which is column 4.
    std::int64_t index = std::int64_t{column} - 1 + direction; // 0-based
    for (int l = line; l >= first_line && l <= last_line; l += direction) {
        const std::string_view text = line_view(l);
        std::int64_t length = static_cast<std::int64_t>(text.size());
        // Bytes past the last column take no part in matching.
        if (last_column != 0) length = std::min<std::int64_t>(length, last_column);
        // Every following line is entered at its first byte going forward or its last byte going
        // back.
        if (l != line) index = direction > 0 ? 0 : length - 1;
        // A start beyond the end of the line skips it going forward, or begins at its last byte
        // going back.
        if (index >= length) index = direction > 0 ? length : length - 1;
        for (; index >= 0 && index < length; index += direction) {
            if (budget >= 0 && budget-- == 0) return std::nullopt;
            const auto i = static_cast<std::size_t>(index);
            if (escape_letter(text, i)) continue;
            if (text[i] == start) {
                ++depth;
            } else if (text[i] == partner) {
                if (depth == 0) return Position{l, static_cast<int>(index) + 1, 0};
                --depth;
            }
        }
    }
    return std::nullopt;
}

// Openers are searched forwards and closers backwards. The pair holds the bracket's own position
// and the partner's position.
std::optional<BracketPair> bracket_pair_at(int line, int column, const PartnerLimits* limits) {
    const int last_column = engine().options.last_column;
    if (last_column != 0 && column > last_column) return std::nullopt;
    char used = ' ';
    int start_column = column;
    if (!bracket_near(line_view(line), column, used, start_column)) return std::nullopt;
    const std::optional<Position> partner =
        find_partner(used, partner_of(used), line, start_column, is_opening(used) ? 1 : -1, limits);
    if (!partner) return std::nullopt;
    return BracketPair{{line, start_column, 0}, *partner};
}

void cmd_mark_set(CommandContext& context) {
    const int n = context.code - MARK_SET;
    // The command code's offset from MARK_SET picks the marker.
    Position& marker = values().markers[static_cast<std::size_t>(n)];
    const Position old = marker;
    marker = {cursor_line(), cursor_column(), 0};
    std::string text = "Marker " + std::to_string(n) + " set on line " +
                       std::to_string(marker.line) + " column " + std::to_string(marker.column);
    // A marker that was already set reports the position it replaces.
    if (is_set(old)) {
        text += "  (overrules line " + std::to_string(old.line) + " column " +
                std::to_string(old.column) + ")";
    }
    show_message(text.c_str());
}

void cmd_mark_go(CommandContext& context) {
    const int n = context.code - MARK_GO;
    cancel_block();
    const Position marker = values().markers[static_cast<std::size_t>(n)];
    if (!is_set(marker)) {
        show_messagef("First set marker %d !", n);
        return;
    }
    show_position(marker.line, marker.column, false);
    show_messagef("Marker %d on line %d column %d", n, cursor_line(), cursor_column());
}

void cmd_last_change(CommandContext& /*context*/) {
    const Position change = values().last_change;
    // A column of 0 or a line below 1 means no change has been recorded.
    if (change.column == 0 || change.line <= 0) {
        show_message("Nothing changed !");
        return;
    }
    // The line is clamped because the text may now have fewer lines than when the change was made.
    show_position(std::min(change.line, values().line_count), std::max(change.column, 1), false);
    cancel_block();
}

void cmd_goto_line(CommandContext& /*context*/) {
    const int count = values().line_count;
    std::int64_t line = 0;
    // The current line is offered as the answer, and only 1 up to the line count is accepted.
    if (!ask_number("Enter linenumber (1-" + std::to_string(count) + ")",
                    std::to_string(cursor_line()), 1, count, line)) {
        return;
    }
    cancel_block();
    show_position(static_cast<int>(line), cursor_column(), false);
}

void cmd_goto_column(CommandContext& /*context*/) {
    EngineValues& v = values();
    std::int64_t column = 0;
    // The column the user sees: a display column in a UTF-8 text.
    if (!ask_number("Enter columnnumber", std::to_string(cursor_display_column()), 1, kMaxColumn,
                    column)) {
        return;
    }
    cancel_block();
    const int half = text_columns() / 2;
    // The view moves only when the column lies outside it, and then centres it: with 80 columns,
    // column 100 gives left 60, while columns below 40 give left 0.
    if (column <= v.left || column >= std::int64_t{v.left} + text_columns()) {
        v.left = column < half ? 0 : static_cast<int>(column - half);
    }
    const int line = cursor_line();
    // The display column entered is turned back into a byte column for the cursor.
    show_position(line, byte_column(line, static_cast<int>(column)), true);
}

void cmd_goto_page(CommandContext& /*context*/) {
    std::string answer;
    std::int64_t page = 0;
    while (true) {
        if (ask_string("Enter pagenumber", nullptr, answer, 10) != kPromptConfirmed) return;
        // An empty answer leaves page 0, which returns quietly below.
        if (answer.empty() || parse_decimal(answer, INT32_MAX, page)) break;
        beep();
    }
    if (page == 0) return;
    const std::optional<Position> target = goto_page(static_cast<int>(page));
    if (!target) {
        show_message("This page does not exist");
        beep();
        return;
    }
    cancel_block();
    show_position(target->line, target->column, false);
}

void cmd_page_number(CommandContext& /*context*/) {
    show_messagef("This is page %d", page_number());
}

void cmd_match_bracket(CommandContext& /*context*/) {
    const int last_column = engine().options.last_column;
    const int line = cursor_line();
    const int column = cursor_column();
    if (last_column != 0 && column > last_column) {
        show_messagef("Can not match after column %d", last_column);
        beep();
        return;
    }
    char used = ' ';
    int start_column = column;
    std::optional<Position> match;
    // With a bracket at or just before the cursor, its partner is searched. Otherwise the user
    // names a token.
    if (bracket_near(line_view(line), column, used, start_column)) {
        const char partner = partner_of(used);
        match = find_partner(used, partner, line, start_column, is_opening(used) ? 1 : -1);
    } else {
        std::string answer;
        while (true) {
            answer.clear();
            if (ask_string("Enter match character", nullptr, answer, 1) != kPromptConfirmed ||
                answer.empty()) {
                show_message(nullptr);
                return;
            }
            if (token_index(answer[0]) >= 0) break;
            show_messagef("Can match only to following tokens: %s", kTokens);
            beep();
        }
        used = answer[0];
        // The entered token closes the level the cursor is in.
        match = find_partner(partner_of(used), used, line, column, is_opening(used) ? -1 : 1);
    }
    if (!match) {
        show_messagef("No match found to \"%c\"", used);
        return;
    }
    cancel_block();
    show_position(match->line, match->column, false);
}

} // namespace ko::engine
