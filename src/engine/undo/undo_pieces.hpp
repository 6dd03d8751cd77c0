#pragma once
// A compact undo log for one command that changes many lines in small places, as a replace
// run does. For each changed line it keeps the pieces that differ: where each lies in the
// line as it is now, how long it is there, and the bytes it replaced. Most pieces replaced
// the same bytes (the search text), which the log keeps once; numbers are kept as short
// distances. A run of two million replacements costs a few bytes each instead of a record
// and a copy of the changed span per line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ko::engine {

// `length` bytes at `offset` (0-based) of the line as it is now were `old` before.
struct LinePiece {
    std::int32_t offset = 0;
    std::int32_t length = 0;
    std::string_view old;
};

class PieceLog {
  public:
    // Adds the pieces of `line`, a line behind every line added so far; the pieces are in
    // order and do not overlap. The bytes are copied.
    void add_line(std::int32_t line, const LinePiece* pieces, std::size_t count);
    // Calls visit(line, pieces) for every line, first line first. The pieces' bytes stay valid
    // while the log lives and does not change.
    template <typename Visit> void for_each_line(Visit&& visit) const;
    // Moves the last line into `into` (which must hold no line behind it); false when the log
    // holds no line.
    bool move_last_line(PieceLog& into);

    std::size_t line_count() const { return m_lines; }
    std::int32_t last_line() const { return m_last_line; }
    std::size_t bytes() const; // the memory the log holds

  private:
    struct FreeBytes {
        void operator()(unsigned char* bytes) const;
    };
    struct Chunk {
        std::unique_ptr<unsigned char, FreeBytes> bytes;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    static std::uint32_t read_number(const unsigned char*& at);
    const unsigned char* read_entry(const unsigned char* at, std::int32_t& line,
                                    std::vector<LinePiece>& pieces) const;
    unsigned char* room(std::size_t size);

    std::vector<Chunk> m_chunks;
    std::string m_common;             // the bytes most pieces replaced
    std::int32_t m_common_length = 0; // the length most pieces have
    std::int32_t m_last_line = 0;
    std::size_t m_lines = 0;
};

template <typename Visit> void PieceLog::for_each_line(Visit&& visit) const {
    std::vector<LinePiece> pieces;
    std::int32_t line = 0;
    for (const Chunk& chunk : m_chunks) {
        const unsigned char* at = chunk.bytes.get();
        const unsigned char* end = at + chunk.used;
        while (at < end) {
            at = read_entry(at, line, pieces);
            visit(line, pieces);
        }
    }
}

} // namespace ko::engine
