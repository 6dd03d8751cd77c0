/*
 * Helpers for the storage tests that fill records from std::string and read them back through
 * insert_item, set_item_length, item_length and item_count.
 */
#pragma once
// Small helpers for the storage tests: records filled from strings and read back.

#include <cstring>
#include <string>

#include "storage/item_list.hpp"

namespace ko::storage::testing {

// Null becomes "<null>", so a failed comparison shows a readable value. The length comes from
// item_length, not from a terminator.
inline std::string text_of(const char* data) {
    return data == nullptr ? std::string("<null>")
                           : std::string(data, std::size_t(item_length(data)));
}

inline char* put_line(ItemList* list, std::int32_t number, const std::string& text) {
    // Room is exactly the text size, and the length is set only after the copy.
    char* data = insert_item(list, number, text.size());
    std::memcpy(data, text.data(), text.size());
    set_item_length(list, data, std::int32_t(text.size()));
    return data;
}

// Numbering restarts at 1 on each call whatever the list holds, which is why a later call gives
// "extra 1".
inline void append_lines(ItemList* list, int n, const std::string& prefix = "line ") {
    for (int i = 1; i <= n; ++i)
        put_line(list, item_count(list) + 1, prefix + std::to_string(i));
}

} // namespace ko::storage::testing
