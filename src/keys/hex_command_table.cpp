#include "keys/hex_command_table.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/dispatch_table.hpp"
#include "engine/hex/hex_session.hpp"
#include "hex/hex_search_commands.hpp"

namespace ko::keys {

namespace {

using namespace ko::engine;

// Whether the hex editor in this mode offers the command of `row`.
bool offered(const CommandRow& row, bool edit_allowed, bool held_as_text) {
    if (!row.hex) return false;
    if (row.changes_text && !edit_allowed) return false;
    switch (row.hex_offer) {
    case HexOffer::always:
        return true;
    case HexOffer::own_file:
        return !held_as_text;
    case HexOffer::held_as_text:
        return held_as_text;
    case HexOffer::search:
        return hex::hex_search_available();
    case HexOffer::inspector:
        return hex_inspector_shown();
    }
    return false;
}

} // namespace

// The table is made from the command table's rows: the commands taken as keys of their own,
// then each group's second keys (each also taken alone, but the markers' digits) with the
// group's prompt line, which names the keys offered, ordered by their words' slots.
void build_hex_command_table(CommandTable& table, bool edit_allowed, bool held_as_text,
                             const KeyTables* tables) {
    table = {};
    for (const CommandRow& row : all_command_rows())
        if (row.hex_key.group == 0 && offered(row, edit_allowed, held_as_text))
            add_command_entry(table, row.code, 0, row.code);
    for (const CommandRow& group : all_command_rows()) {
        if (!group.prompt.hex_title) continue;
        std::vector<const CommandRow*> keys;
        for (const CommandRow& row : all_command_rows())
            if (row.hex_key.group == group.code && offered(row, edit_allowed, held_as_text))
                keys.push_back(&row);
        if (keys.empty()) continue;
        std::stable_sort(keys.begin(), keys.end(), [](const CommandRow* a, const CommandRow* b) {
            return a->hex_key.slot < b->hex_key.slot;
        });
        std::string prompt;
        if (group.prompt.hex_key_named) {
            prompt = bound_key_name(tables, group.code);
            if (!prompt.empty()) prompt += ' ';
        }
        prompt += group.prompt.hex_title;
        bool first = true;
        for (const CommandRow* row : keys) {
            const char letter = row->hex_key.letter;
            add_command_entry(table, group.code, letter, row->code);
            if (letter < '0' || letter > '9') add_command_entry(table, row->code, 0, row->code);
            if (!*row->hex_key.word) continue;
            prompt += first ? " " : held_as_text ? group.prompt.hex_held_gap : group.prompt.hex_gap;
            prompt += row->hex_key.word;
            first = false;
        }
        table.prompts.push_back({group.code, std::move(prompt)});
    }
}

} // namespace ko::keys
