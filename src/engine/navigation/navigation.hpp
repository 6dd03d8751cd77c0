#pragma once
// Jumps within the current text: the ten markers, the last change, a line, a column, a page,
// the page number and the partner of a bracket.

#include <optional>

#include "engine/core/dispatch_table.hpp"
#include "storage/position.hpp"

namespace ko::engine {

// The page break that begins page `page` (page 1: line 1, column 1); none when the text has
// fewer breaks. A break is a form feed, or with escape display 1 the pair ESC "L"; its
// column is that of its first byte.
std::optional<storage::Position> goto_page(int page);
// The page the cursor is on: 1 + the breaks up to the cursor column of the cursor line.
int page_number();
// The partner of `start` (one of "(<{[" or "]}>)") from (line, column) on in `direction`
// (+1 or −1), the walk beginning at the next character: further `start` tokens nest.
// With `limits`, the walk stays within its lines and gives up after its bytes.
struct PartnerLimits {
    int first_line = 1;
    int last_line = 0;
    long long bytes = 0;
};
std::optional<storage::Position> find_partner(char start, char partner, int line, int column,
                                              int direction, const PartnerLimits* limits = nullptr);
// The bracket at (line, column) or, when there is none, just before it, and its partner, as
// MISC_M finds them; none when neither is a bracket or the partner is not found.
struct BracketPair {
    storage::Position bracket;
    storage::Position partner;
};
std::optional<BracketPair> bracket_pair_at(int line, int column,
                                           const PartnerLimits* limits = nullptr);

void cmd_mark_set(CommandContext& context);      // MARK_SET 0 … 9
void cmd_mark_go(CommandContext& context);       // MARK_GO 0 … 9
void cmd_last_change(CommandContext& context);   // MISC_L
void cmd_goto_line(CommandContext& context);     // MISC_G
void cmd_goto_column(CommandContext& context);   // MISC_C
void cmd_goto_page(CommandContext& context);     // MISC_P
void cmd_page_number(CommandContext& context);   // MISC_N
void cmd_match_bracket(CommandContext& context); // MISC_M

} // namespace ko::engine
