/*
 * Builds a storage item list from a vector of strings, numbered from 1, and destroys the list with
 * the object. Copying is deleted so that only one object ever destroys the list. `line(n)` reads
 * item `n` back as a string.
 */
#pragma once
// A text of lines in an item list, for the search tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "storage/item_list.hpp"

namespace ko::search::testing {

class Lines {
  public:
    explicit Lines(const std::vector<std::string>& lines) : m_list(storage::create_list()) {
        int number = 1;
        for (const std::string& line : lines) {
            // Room for the line's bytes is reserved under its number before copying, and the
            // length is then recorded on that item.
            char* data = storage::insert_item(m_list, number++, line.size());
            std::memcpy(data, line.data(), line.size());
            storage::set_item_length(m_list, data, static_cast<std::int32_t>(line.size()));
        }
    }
    ~Lines() { storage::destroy_list(m_list); }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    storage::ItemList* list() const { return m_list; }
    std::string line(int n) const {
        std::int32_t length = 0;
        const char* data = storage::get_item(m_list, n, &length);
        return {data, static_cast<std::size_t>(length)};
    }

  private:
    storage::ItemList* m_list;
};

} // namespace ko::search::testing
