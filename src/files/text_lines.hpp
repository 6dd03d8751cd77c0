#pragma once
// The lines a load writes into and a save reads from. Two back ends: the item list of a
// window (item_list_lines.hpp) and a plain vector of strings (clipboard text, tests).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ko::files {

class TextLines {
  public:
    virtual ~TextLines() = default;
    virtual std::int32_t count() const = 0;
    // Line `number` (1 ≤ number ≤ count); the view stays valid until the next change.
    virtual std::string_view line(std::int32_t number) = 0;
    // Line `number`, which follows the line handed out last by line() or next_line(): a
    // back end that keeps a cursor steps to it instead of looking it up. The caller lets
    // nothing else move through the lines in between.
    virtual std::string_view next_line(std::int32_t number) { return line(number); }
    virtual void replace_line(std::int32_t number, std::string_view bytes) = 0;
    // Inserts a line so that it becomes line `number` (1 ≤ number ≤ count + 1).
    virtual void insert_line(std::int32_t number, std::string_view bytes) = 0;
    // Deletes lines number … number + n − 1.
    virtual void delete_lines(std::int32_t number, std::int32_t n) = 0;
    // Inserts all of `bytes` so that the first becomes line `number`, moving the following
    // lines once.
    virtual void insert_lines(std::int32_t number, const std::vector<std::string>& bytes) {
        for (const auto& line : bytes)
            insert_line(number++, line);
    }
    // True when lines of `bytes` more bytes (headers counted) still fit: a store of limited
    // size says no before it is full, so that a load can stop as too large.
    virtual bool has_room(std::size_t /*bytes*/) const { return true; }
};

class VectorLines final : public TextLines {
  public:
    VectorLines() = default;
    explicit VectorLines(std::vector<std::string> lines) : m_lines(std::move(lines)) {}

    std::int32_t count() const override { return static_cast<std::int32_t>(m_lines.size()); }
    std::string_view line(std::int32_t number) override { return m_lines.at(number - 1); }
    void replace_line(std::int32_t number, std::string_view bytes) override {
        m_lines.at(number - 1).assign(bytes);
    }
    void insert_line(std::int32_t number, std::string_view bytes) override {
        m_lines.insert(m_lines.begin() + (number - 1), std::string(bytes));
    }
    void delete_lines(std::int32_t number, std::int32_t n) override {
        m_lines.erase(m_lines.begin() + (number - 1), m_lines.begin() + (number - 1 + n));
    }
    void insert_lines(std::int32_t number, const std::vector<std::string>& bytes) override {
        m_lines.insert(m_lines.begin() + (number - 1), bytes.begin(), bytes.end());
    }
    const std::vector<std::string>& lines() const { return m_lines; }

  private:
    std::vector<std::string> m_lines;
};

} // namespace ko::files
