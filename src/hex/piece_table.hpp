#pragma once
// The bytes of a file with insertions and deletions held in memory: a list of pieces, each a
// range of the unchanged file or of a buffer of added bytes, read in order. Only what was
// typed or read in is kept, so a file of any size can be edited; every offset is 64-bit.
// Each edit is one step of an undo history: the step keeps the pieces it took out and put
// in, which stay valid because neither the file nor the added buffer is ever rewritten.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "hex/byte_scan.hpp"

namespace ko::hex {

struct Piece {
    bool added = false;      // from the added buffer, else from the unchanged file
    std::uint64_t start = 0; // offset in its source
    std::uint64_t length = 0;
    bool operator==(const Piece&) const = default;
};

class PieceTable {
  public:
    // Starts over on an unchanged file of `size` bytes: no pieces added, no history.
    void reset(std::uint64_t original_size);

    std::uint64_t size() const { return m_size; }
    std::uint64_t original_size() const { return m_original_size; }
    const std::vector<Piece>& pieces() const { return m_pieces; }
    const std::vector<unsigned char>& added_bytes() const { return m_added; }
    // Bytes differ from the unchanged file's somewhere (or may: an undone change counts as
    // none only when the whole history is undone).
    bool modified() const { return m_done != m_clean; }
    // Every byte is still at its file offset: the edits only replaced bytes in place.
    bool only_overwrites() const;

    // Reads up to `count` bytes at `offset`, the unchanged ones through `original`: the
    // count read (short only at the end), or −1 when a read of the file failed.
    std::int64_t read(const ByteSource& original, std::uint64_t offset, unsigned char* into,
                      std::size_t count) const;

    // Each of these is one undo step; out-of-range parts are cut to the end.
    void insert(std::uint64_t offset, std::string_view bytes);
    void erase(std::uint64_t offset, std::uint64_t count);
    void overwrite(std::uint64_t offset, std::string_view bytes);
    // Puts `count` bytes from `from` (as they read now) at `offset`, replacing `replaced`
    // bytes there: a copied block without copying its bytes.
    void copy_range(std::uint64_t offset, std::uint64_t replaced, std::uint64_t from,
                    std::uint64_t count);

    // What the last edit, undo or redo did to the offsets: `removed` bytes at `offset` became
    // `inserted` bytes. Taken once: a second call gives no change.
    struct Change {
        std::uint64_t offset = 0;
        std::uint64_t removed = 0;
        std::uint64_t inserted = 0;
    };
    Change take_last_change() { return std::exchange(m_last, Change{}); }

    bool can_undo() const { return m_done > 0; }
    bool can_redo() const { return m_done < m_steps.size(); }
    // Takes back / does again the last step; the offset where it applied.
    std::uint64_t undo();
    std::uint64_t redo();
    // The state now is what the file holds (after it was written where it lies).
    void mark_clean() { m_clean = m_done; }
    // Before the added pieces are written where they lie (the edits only replaced bytes):
    // the file's bytes under them are read through `original` into the added buffer and
    // every piece of the history that names them names the copy instead, so that an undo
    // after the write still gives the bytes the file had. False when a read failed (the
    // table is then as it was).
    bool keep_bytes_under_added(const ByteSource& original);

  private:
    struct Step {
        std::uint64_t offset = 0;
        std::vector<Piece> removed;
        std::vector<Piece> inserted;
    };

    static std::uint64_t total(const std::vector<Piece>& pieces);
    // The pieces covering [offset, offset + count), cut at both ends.
    std::vector<Piece> slice(std::uint64_t offset, std::uint64_t count) const;
    // Replaces `count` bytes at `offset` by `pieces`, merging neighbours that continue
    // each other.
    void splice(std::uint64_t offset, std::uint64_t count, const std::vector<Piece>& pieces);
    // Splits the piece holding `offset` so that a piece starts there; its index.
    std::size_t split_at(std::uint64_t offset);
    void record(std::uint64_t offset, std::uint64_t count, std::vector<Piece> inserted);
    Piece add_bytes(std::string_view bytes);
    // A range of the file whose bytes were copied to the added buffer at `copy`.
    struct KeptRange {
        std::uint64_t start = 0;
        std::uint64_t length = 0;
        std::uint64_t copy = 0;
    };
    // `pieces` with every part of a file piece inside a kept range named by its copy.
    static std::vector<Piece> name_copies(const std::vector<Piece>& pieces,
                                          const std::vector<KeptRange>& kept);

    std::vector<Piece> m_pieces;
    std::vector<unsigned char> m_added;
    std::uint64_t m_size = 0;
    std::uint64_t m_original_size = 0;
    std::vector<Step> m_steps;
    std::size_t m_done = 0;  // steps in effect: m_steps[0 … m_done)
    std::size_t m_clean = 0; // m_done when the file held the same bytes; SIZE_MAX: never
    Change m_last;
};

} // namespace ko::hex
