#include "engine/undo/undo_pieces.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "storage/checked_alloc.hpp"

namespace ko::engine {

namespace {

// Entries are written into chunks of this size; a larger entry gets a chunk of its own.
constexpr std::size_t kChunkSize = 64 * 1024;
// The most bytes a number takes.
constexpr std::size_t kNumberBytes = 5;

unsigned char* write_number(unsigned char* at, std::uint32_t value) {
    while (value >= 0x80) {
        *at++ = static_cast<unsigned char>(value | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<unsigned char>(value);
    return at;
}

} // namespace

void PieceLog::FreeBytes::operator()(unsigned char* bytes) const {
    std::free(bytes);
}

std::uint32_t PieceLog::read_number(const unsigned char*& at) {
    std::uint32_t value = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = *at++;
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return value;
    }
}

// An entry: the distance from the line before, the number of pieces, then per piece the
// distance from the end of the piece before and 0 when the piece is the common one (the
// common length, the common bytes replaced); otherwise its length plus one, then 0 for the
// common bytes or the replaced length plus one followed by the bytes.
const unsigned char* PieceLog::read_entry(const unsigned char* at, std::int32_t& line,
                                          std::vector<LinePiece>& pieces) const {
    line += static_cast<std::int32_t>(read_number(at));
    const std::uint32_t count = read_number(at);
    pieces.resize(count);
    std::int32_t end = 0;
    for (LinePiece& piece : pieces) {
        piece.offset = end + static_cast<std::int32_t>(read_number(at));
        const std::uint32_t form = read_number(at);
        const std::uint32_t tag = form == 0 ? 0 : read_number(at);
        piece.length = form == 0 ? m_common_length : static_cast<std::int32_t>(form - 1);
        if (tag == 0) {
            piece.old = m_common;
        } else {
            piece.old = {reinterpret_cast<const char*>(at), tag - 1};
            at += tag - 1;
        }
        end = piece.offset + piece.length;
    }
    return at;
}

unsigned char* PieceLog::room(std::size_t size) {
    if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < size) {
        Chunk chunk;
        chunk.size = std::max(size, kChunkSize);
        chunk.bytes.reset(static_cast<unsigned char*>(storage::checked_malloc(chunk.size)));
        m_chunks.push_back(std::move(chunk));
    }
    return m_chunks.back().bytes.get() + m_chunks.back().used;
}

void PieceLog::add_line(std::int32_t line, const LinePiece* pieces, std::size_t count) {
    if (m_lines == 0 && count > 0) {
        m_common.assign(pieces[0].old);
        m_common_length = pieces[0].length;
    }
    std::size_t size = 2 * kNumberBytes;
    for (std::size_t i = 0; i < count; ++i) {
        size += 3 * kNumberBytes;
        if (pieces[i].old != m_common) size += pieces[i].old.size();
    }
    unsigned char* const start = room(size);
    unsigned char* at = write_number(start, static_cast<std::uint32_t>(line - m_last_line));
    at = write_number(at, static_cast<std::uint32_t>(count));
    std::int32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const LinePiece& piece = pieces[i];
        at = write_number(at, static_cast<std::uint32_t>(piece.offset - end));
        if (piece.length == m_common_length && piece.old == m_common) {
            at = write_number(at, 0);
            end = piece.offset + piece.length;
            continue;
        }
        at = write_number(at, static_cast<std::uint32_t>(piece.length) + 1);
        if (piece.old == m_common) {
            at = write_number(at, 0);
        } else {
            at = write_number(at, static_cast<std::uint32_t>(piece.old.size() + 1));
            if (!piece.old.empty()) std::memcpy(at, piece.old.data(), piece.old.size());
            at += piece.old.size();
        }
        end = piece.offset + piece.length;
    }
    m_chunks.back().used += static_cast<std::size_t>(at - start);
    m_last_line = line;
    ++m_lines;
}

bool PieceLog::move_last_line(PieceLog& into) {
    if (m_lines == 0) return false;
    // Entries are read front to back only: find where the last one starts.
    std::vector<LinePiece> pieces;
    std::int32_t line = 0;
    std::int32_t line_before_last = 0;
    std::size_t last_chunk = 0;
    std::size_t last_offset = 0;
    for (std::size_t c = 0; c < m_chunks.size(); ++c) {
        const unsigned char* base = m_chunks[c].bytes.get();
        const unsigned char* at = base;
        const unsigned char* end = base + m_chunks[c].used;
        while (at < end) {
            line_before_last = line;
            last_chunk = c;
            last_offset = static_cast<std::size_t>(at - base);
            at = read_entry(at, line, pieces);
        }
    }
    into.add_line(line, pieces.data(), pieces.size());
    m_chunks[last_chunk].used = last_offset;
    while (!m_chunks.empty() && m_chunks.back().used == 0)
        m_chunks.pop_back();
    m_last_line = line_before_last;
    --m_lines;
    return true;
}

std::size_t PieceLog::bytes() const {
    std::size_t total = m_common.capacity();
    for (const Chunk& chunk : m_chunks)
        total += chunk.size;
    return total;
}

} // namespace ko::engine
