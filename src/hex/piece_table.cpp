/*
 * Holds edits as a list of pieces over the unchanged file and an append-only added buffer. insert,
 * erase, overwrite and copy_range all go through record, which slices out the pieces being
 * replaced, splices in the new ones and pushes a Step holding both. undo and redo splice a step's
 * pieces back the other way and move m_done. m_clean marks the step count that matches the file,
 * and m_last reports each offset change once. read walks the pieces in order, fetching file bytes
 * through the ByteSource. keep_bytes_under_added copies the file bytes under in-place overwrites
 * into the added buffer, renaming them throughout the history.
 */
#include "hex/piece_table.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ko::hex {

namespace {

// Larger than any step count, so modified() (m_done != m_clean) stays true for good.
constexpr std::size_t kNeverClean = std::numeric_limits<std::size_t>::max();

// Two pieces merge when the second begins in the same source where the first ends: added 0..5 and
// added 5..8 become added 0..8.
bool continues(const Piece& a, const Piece& b) {
    return a.added == b.added && a.start + a.length == b.start;
}

} // namespace

void PieceTable::reset(std::uint64_t original_size) {
    m_pieces.clear();
    // An empty file starts with no pieces at all.
    if (original_size > 0) m_pieces.push_back({false, 0, original_size});
    m_added.clear();
    // Releases the previous file's added bytes, which can be large.
    m_added.shrink_to_fit();
    m_size = m_original_size = original_size;
    m_steps.clear();
    m_done = m_clean = 0;
    m_last = {};
}

bool PieceTable::only_overwrites() const {
    if (m_size != m_original_size) return false;
    std::uint64_t at = 0;
    for (const Piece& p : m_pieces) {
        // A file piece away from its own offset means something was inserted or erased before it.
        // Erasing one byte and inserting one elsewhere keeps the size but fails here.
        if (!p.added && p.start != at) return false;
        at += p.length;
    }
    return true;
}

std::uint64_t PieceTable::total(const std::vector<Piece>& pieces) {
    std::uint64_t sum = 0;
    for (const Piece& p : pieces)
        sum += p.length;
    return sum;
}

std::int64_t PieceTable::read(const ByteSource& original, std::uint64_t offset, unsigned char* into,
                              std::size_t count) const {
    if (offset >= m_size || count == 0) return 0;
    // The count is cut to the bytes left: asking 8 at offset 10 of a 15-byte table gives 5.
    count = std::size_t(std::min<std::uint64_t>(count, m_size - offset));
    std::size_t done = 0;
    std::uint64_t at = 0;
    for (const Piece& p : m_pieces) {
        if (done == count) break;
        if (offset >= at + p.length) {
            at += p.length;
            continue;
        }
        // offset advances with each take, so after the first piece `within` is 0 and each later
        // piece is read from its start.
        const std::uint64_t within = offset - at;
        const std::size_t take =
            std::size_t(std::min<std::uint64_t>(p.length - within, count - done));
        if (p.added) {
            std::memcpy(into + done, m_added.data() + (p.start + within), take);
        } else {
            std::size_t got = 0;
            while (got < take) {
                const std::int64_t n = original.read(std::int64_t(p.start + within + got),
                                                     into + done + got, take - got);
                // The file ended early (it was cut behind our back) or failed: not our bytes.
                if (n <= 0) return -1;
                got += std::size_t(n);
            }
        }
        done += take;
        offset += take;
        at += p.length;
    }
    return std::int64_t(done);
}

// Returns the index of the piece that now starts at offset. An offset at a boundary needs no
// split, and one at or past the end gives m_pieces.size(). One piece of 10 split at 4 becomes
// lengths 4 and 6, index 1.
std::size_t PieceTable::split_at(std::uint64_t offset) {
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        if (offset == at) return i;
        const Piece p = m_pieces[i];
        if (offset < at + p.length) {
            const std::uint64_t head = offset - at;
            m_pieces[i].length = head;
            m_pieces.insert(m_pieces.begin() + std::ptrdiff_t(i + 1),
                            Piece{p.added, p.start + head, p.length - head});
            return i + 1;
        }
        at += p.length;
    }
    return m_pieces.size();
}

std::vector<Piece> PieceTable::slice(std::uint64_t offset, std::uint64_t count) const {
    std::vector<Piece> out;
    std::uint64_t at = 0;
    // For pieces file 0..4 and added 0..6, slice(2, 5) gives file 2..4 and added 0..3.
    const std::uint64_t end = offset + count;
    for (const Piece& p : m_pieces) {
        const std::uint64_t p_end = at + p.length;
        if (p_end > offset && at < end) {
            const std::uint64_t from = std::max(at, offset);
            const std::uint64_t to = std::min(p_end, end);
            out.push_back({p.added, p.start + (from - at), to - from});
        }
        at = p_end;
        if (at >= end) break;
    }
    return out;
}

void PieceTable::splice(std::uint64_t offset, std::uint64_t count,
                        const std::vector<Piece>& pieces) {
    const std::size_t first = split_at(offset);
    // The second split runs after the first, so its index already counts any piece the first one
    // added.
    const std::size_t last = split_at(offset + count);
    m_pieces.erase(m_pieces.begin() + std::ptrdiff_t(first),
                   m_pieces.begin() + std::ptrdiff_t(last));
    m_pieces.insert(m_pieces.begin() + std::ptrdiff_t(first), pieces.begin(), pieces.end());
    // Merge around the seam so that typing a run of bytes keeps one piece.
    std::size_t i = first > 0 ? first - 1 : 0;
    const std::size_t stop = std::min(m_pieces.size(), first + pieces.size() + 1);
    std::size_t end = stop;
    while (i + 1 < end) {
        if (m_pieces[i].length == 0) {
            m_pieces.erase(m_pieces.begin() + std::ptrdiff_t(i));
            --end;
        } else if (m_pieces[i + 1].length == 0 || continues(m_pieces[i], m_pieces[i + 1])) {
            m_pieces[i].length += m_pieces[i + 1].length;
            m_pieces.erase(m_pieces.begin() + std::ptrdiff_t(i + 1));
            --end;
        } else {
            ++i;
        }
    }
    // The loop never checks the last piece of its range for being empty, so that piece is dropped
    // here if it is.
    if (end > 0 && end <= m_pieces.size() && m_pieces[end - 1].length == 0)
        m_pieces.erase(m_pieces.begin() + std::ptrdiff_t(end - 1));
    // count never exceeds m_size here: record cuts it, and undo and redo pass a step's own totals.
    m_size = m_size - count + total(pieces);
}

void PieceTable::record(std::uint64_t offset, std::uint64_t count, std::vector<Piece> inserted) {
    m_last = {};
    // Out-of-range edits are clamped: erasing 100 at 90 in a 95-byte table removes 5.
    offset = std::min(offset, m_size);
    count = std::min(count, m_size - offset);
    // An edit that changes nothing makes no step and leaves m_last empty.
    if (count == 0 && inserted.empty()) return;
    Step step{offset, slice(offset, count), std::move(inserted)};
    splice(offset, count, step.inserted);
    m_last = {offset, count, total(step.inserted)};
    // Redo history past m_done is discarded before the new step is appended.
    m_steps.resize(m_done);
    // A clean state that lay among the discarded steps cannot come back.
    if (m_clean > m_done) m_clean = kNeverClean;
    m_steps.push_back(std::move(step));
    m_done = m_steps.size();
}

Piece PieceTable::add_bytes(std::string_view bytes) {
    // The piece names its bytes by offset in m_added, which only grows between resets, so old
    // steps' pieces keep naming the same bytes.
    const Piece piece{true, m_added.size(), bytes.size()};
    m_added.insert(m_added.end(), bytes.begin(), bytes.end());
    return piece;
}

void PieceTable::insert(std::uint64_t offset, std::string_view bytes) {
    if (bytes.empty()) return;
    record(offset, 0, {add_bytes(bytes)});
}

void PieceTable::erase(std::uint64_t offset, std::uint64_t count) {
    record(offset, count, {});
}

void PieceTable::overwrite(std::uint64_t offset, std::string_view bytes) {
    if (bytes.empty()) return;
    record(offset, bytes.size(), {add_bytes(bytes)});
}

void PieceTable::copy_range(std::uint64_t offset, std::uint64_t replaced, std::uint64_t from,
                            std::uint64_t count) {
    // A source at or past the end makes no step, even when `replaced` bytes would have been
    // removed.
    if (from >= m_size) return;
    count = std::min(count, m_size - from);
    // The slice is taken before the splice, so it names the bytes as they read now, and later
    // edits at `from` leave the copy as it is.
    record(offset, replaced, slice(from, count));
}

std::vector<Piece> PieceTable::name_copies(const std::vector<Piece>& pieces,
                                           const std::vector<KeptRange>& kept) {
    std::vector<Piece> out;
    for (const Piece& p : pieces) {
        if (p.added) {
            out.push_back(p);
            continue;
        }
        std::uint64_t at = p.start;
        const std::uint64_t end = p.start + p.length;
        // Kept ranges are in file order, so one pass cuts a file piece into file parts and added
        // parts naming the copy. File 0..10 with kept range 3..6 at copy 100 becomes file 0..3,
        // added 100..103, file 6..10.
        for (const KeptRange& k : kept) {
            if (at >= end) break;
            const std::uint64_t k_end = k.start + k.length;
            if (k_end <= at || k.start >= end) continue;
            if (k.start > at) out.push_back({false, at, k.start - at});
            const std::uint64_t from = std::max(at, k.start);
            const std::uint64_t to = std::min(end, k_end);
            out.push_back({true, k.copy + (from - k.start), to - from});
            at = to;
        }
        if (at < end) out.push_back({false, at, end - at});
    }
    return out;
}

bool PieceTable::keep_bytes_under_added(const ByteSource& original) {
    // The ranges the added pieces cover, in file order (each lies where it stands).
    std::vector<KeptRange> kept;
    std::uint64_t at = 0;
    for (const Piece& p : m_pieces) {
        // Here `at` is the offset the added piece covers; any part past the original size covers
        // no file bytes. Touching ranges join, so added pieces at 0..2 and 2..5 give one range
        // 0..5.
        if (p.added && at < m_original_size) {
            const std::uint64_t length = std::min(p.length, m_original_size - at);
            if (!kept.empty() && kept.back().start + kept.back().length == at)
                kept.back().length += length;
            else
                kept.push_back({at, length, 0});
        }
        at += p.length;
    }
    // On a failed read the buffer shrinks back, and pieces are renamed only after every read
    // succeeded, so the table stays as it was.
    const std::size_t added_before = m_added.size();
    for (KeptRange& k : kept) {
        k.copy = m_added.size();
        m_added.resize(m_added.size() + k.length);
        std::uint64_t got = 0;
        while (got < k.length) {
            const std::int64_t n =
                original.read(std::int64_t(k.start + got), m_added.data() + k.copy + got,
                              std::size_t(k.length - got));
            if (n <= 0) {
                m_added.resize(added_before);
                return false;
            }
            got += std::uint64_t(n);
        }
    }
    if (kept.empty()) return true;
    m_pieces = name_copies(m_pieces, kept);
    // Steps' pieces are renamed too, so an undo after the write reads the saved copy rather than
    // the overwritten file.
    for (Step& step : m_steps) {
        step.removed = name_copies(step.removed, kept);
        step.inserted = name_copies(step.inserted, kept);
    }
    return true;
}

std::uint64_t PieceTable::undo() {
    if (!can_undo()) return 0;
    // Splicing the removed pieces over the range the inserted ones now take restores the bytes;
    // m_last then reports the inverse change.
    const Step& step = m_steps[--m_done];
    splice(step.offset, total(step.inserted), step.removed);
    m_last = {step.offset, total(step.inserted), total(step.removed)};
    return step.offset;
}

std::uint64_t PieceTable::redo() {
    if (!can_redo()) return 0;
    const Step& step = m_steps[m_done++];
    splice(step.offset, total(step.removed), step.inserted);
    m_last = {step.offset, total(step.removed), total(step.inserted)};
    return step.offset;
}

} // namespace ko::hex
