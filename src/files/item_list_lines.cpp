/*
 * Adapts a storage item list to the TextLines interface, one item per line. Reads go through
 * get_item and next_item. Writes resize, insert or delete items and copy the bytes in.
 * m_handed_out remembers the line handed out last, so next_line can step from the list's own
 * cursor instead of looking the line up by number. Every change sets it to 0.
 */
#include "files/item_list_lines.hpp"

#include <cstring>

namespace ko::files {

namespace st = ko::storage;

std::int32_t ItemListLines::count() const {
    return st::item_count(m_list);
}

std::string_view ItemListLines::line(std::int32_t number) {
    std::int32_t length = 0;
    const char* data = st::get_item(m_list, number, &length);
    m_handed_out = number;
    return {data, static_cast<std::size_t>(length)};
}

// Any other number, or one past the last item, is looked up by number instead: after line(5),
// next_line(6) steps, while next_line(8) or a first call seeks.
std::string_view ItemListLines::next_line(std::int32_t number) {
    // The list's cursor still stands on the line handed out last: one step to the next.
    if (number != m_handed_out + 1 || number > st::item_count(m_list)) return line(number);
    std::int32_t length = 0;
    const char* data = st::next_item(m_list, &length);
    m_handed_out = number;
    return {data, static_cast<std::size_t>(length)};
}

void ItemListLines::replace_line(std::int32_t number, std::string_view bytes) {
    // A 0 here makes the next next_line look its line up by number rather than step, so no step
    // follows a cursor left by an edit.
    m_handed_out = 0;
    char* data = st::resize_item(m_list, number, bytes.size());
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    // The length is set to the bytes copied in, also for an empty line where nothing is copied.
    st::set_item_length(m_list, data, static_cast<std::int32_t>(bytes.size()));
}

void ItemListLines::insert_line(std::int32_t number, std::string_view bytes) {
    m_handed_out = 0;
    char* data = st::insert_item(m_list, number, bytes.size());
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    st::set_item_length(m_list, data, static_cast<std::int32_t>(bytes.size()));
}

void ItemListLines::delete_lines(std::int32_t number, std::int32_t n) {
    m_handed_out = 0;
    if (n > 0) st::delete_items(m_list, number, n);
}

void ItemListLines::insert_lines(std::int32_t number, const std::vector<std::string>& bytes) {
    m_handed_out = 0;
    if (bytes.empty()) return;
    // Each record is made once at its size.
    std::vector<std::size_t> sizes(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        sizes[i] = bytes[i].size();
    // All records are made in one call with their final sizes, then filled one by one below in the
    // same order.
    st::insert_sized_items(m_list, number, static_cast<std::int32_t>(bytes.size()), sizes.data());
    for (const auto& line : bytes) {
        char* data = st::get_item(m_list, number++);
        if (!line.empty()) std::memcpy(data, line.data(), line.size());
        st::set_item_length(m_list, data, static_cast<std::int32_t>(line.size()));
    }
}

} // namespace ko::files
