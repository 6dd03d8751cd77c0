#pragma once
// The lines of a window's item list seen through TextLines, for loads and saves.

#include "files/text_lines.hpp"
#include "storage/item_list.hpp"

namespace ko::files {

class ItemListLines final : public TextLines {
  public:
    explicit ItemListLines(ko::storage::ItemList* list) : m_list(list) {}

    std::int32_t count() const override;
    std::string_view line(std::int32_t number) override;
    std::string_view next_line(std::int32_t number) override;
    void replace_line(std::int32_t number, std::string_view bytes) override;
    void insert_line(std::int32_t number, std::string_view bytes) override;
    void delete_lines(std::int32_t number, std::int32_t n) override;
    void insert_lines(std::int32_t number, const std::vector<std::string>& bytes) override;
    bool has_room(std::size_t bytes) const override {
        return ko::storage::list_has_byte_room(m_list, bytes);
    }

  private:
    ko::storage::ItemList* m_list; // not owned
    std::int32_t m_handed_out = 0; // the line line() or next_line() gave last; 0: none
};

} // namespace ko::files
