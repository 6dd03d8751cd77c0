#pragma once
// Puts a text into the current window's list, one line per LF-separated piece, the way a
// test needs it before file reading is at hand.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine_state.hpp"
#include "storage/item_list.hpp"

namespace ko::engine::testing {

inline void set_line(storage::ItemList* list, int number, std::string_view text) {
    char* data = storage::resize_item(list, number, text.size());
    if (!text.empty()) std::memcpy(data, text.data(), text.size());
    storage::set_item_length(list, data, static_cast<std::int32_t>(text.size()));
}

// Replaces the lines of the current window by `lines` (at least one line stays).
inline void fill_current(const std::vector<std::string>& lines) {
    EngineValues& v = engine().values;
    storage::ItemList* list = v.list;
    const int old_count = storage::item_count(list);
    if (old_count > 1) storage::delete_items(list, 2, old_count - 1);
    set_line(list, 1, lines.empty() ? std::string_view() : std::string_view(lines[0]));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        storage::insert_item(list, number, lines[i].size());
        set_line(list, number, lines[i]);
    }
    v.line_count = storage::item_count(list);
}

// Splits a file's bytes at LF; a final LF does not start another line.
inline std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

inline std::string line_text(int number) {
    std::int32_t length = 0;
    const char* data = storage::get_item(engine().values.list, number, &length);
    return std::string(data, static_cast<std::size_t>(length));
}

} // namespace ko::engine::testing
