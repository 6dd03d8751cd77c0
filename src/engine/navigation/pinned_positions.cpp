#include "engine/navigation/pinned_positions.hpp"

#include <algorithm>
#include <climits>

#include "engine/core/engine_state.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

// Column −1 stands for the end of the line, behind every real column.
long long column_order(int column) {
    return column == -1 ? LLONG_MAX : column;
}

bool is_set(const Position& p) {
    return p.line > 0 && p.column != 0;
}

void add(PinnedPositions& pinned, Position* position, bool block_end) {
    pinned.entries.push_back({position, block_end});
}

} // namespace

void rebuild_pinned() {
    Engine& e = engine();
    PinnedPositions& pinned = e.pinned;
    pinned.entries.resize(pinned.registered);
    EngineValues& v = e.values;
    add(pinned, &v.last_change, false);
    add(pinned, &v.block_begin, false);
    add(pinned, &v.block_end, true);
    for (Position& marker : v.markers)
        add(pinned, &marker, false);
    if (!v.list) return;
    for (int i = 1; i <= kMaxWindows; ++i) {
        WindowRecord& rec = e.windows[i];
        if (rec.list != v.list) continue;
        add(pinned, &rec.cursor, false);
        add(pinned, &rec.last_change, false);
        add(pinned, &rec.block_begin, false);
        add(pinned, &rec.block_end, true);
        for (Position& marker : rec.markers)
            add(pinned, &marker, false);
    }
}

void register_pinned(Position* position, bool block_end) {
    PinnedPositions& pinned = engine().pinned;
    pinned.entries.insert(pinned.entries.begin() + static_cast<long>(pinned.registered),
                          PinnedPosition{position, block_end});
    ++pinned.registered;
}

void unregister_pinned(Position* position) {
    PinnedPositions& pinned = engine().pinned;
    for (std::size_t i = 0; i < pinned.registered; ++i) {
        if (pinned.entries[i].position == position) {
            pinned.entries.erase(pinned.entries.begin() + static_cast<long>(i));
            --pinned.registered;
            return;
        }
    }
}

void move_positions_lines(int line, int column, int n) {
    rebuild_pinned();
    storage::ItemList* list = engine().values.list;
    // The list has already changed: after deleting the last lines a position would stop
    // behind the text, so it is kept on the last line (a block end may stand one line
    // behind it, meaning "to the end of the text").
    const int count = n < 0 && list ? storage::item_count(list) : 0;
    for (PinnedPosition& entry : engine().pinned.entries) {
        Position& p = *entry.position;
        if (!is_set(p)) continue;
        const bool behind =
            p.line > line || (p.line == line && column_order(p.column) >= column_order(column));
        if (!behind) continue;
        // A position inside deleted lines stops at the first line of the deletion.
        const int move = n < 0 ? std::max(n, line - p.line) : n;
        p.line += move;
        if (count > 0) p.line = std::min(p.line, entry.block_end ? count + 1 : count);
    }
}

void move_positions_chars(int line, int column, int n) {
    rebuild_pinned();
    for (PinnedPosition& entry : engine().pinned.entries) {
        Position& p = *entry.position;
        if (!is_set(p) || p.line != line || p.column == -1 || p.column < column) continue;
        if (n < 0 && p.column < column - n) {
            // Inside the deleted characters.
            p.column = entry.block_end ? column - 1 : column;
        } else {
            p.column += n;
        }
    }
}

bool pinned_on_line(int line) {
    const auto& entries = engine().pinned.entries;
    return std::any_of(entries.begin(), entries.end(), [line](const PinnedPosition& entry) {
        return is_set(*entry.position) && entry.position->line == line;
    });
}

std::vector<int> pinned_lines() {
    std::vector<int> lines;
    for (const PinnedPosition& entry : engine().pinned.entries)
        if (is_set(*entry.position)) lines.push_back(entry.position->line);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

} // namespace ko::engine
