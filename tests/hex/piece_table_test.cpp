#include "hex/piece_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace ko::hex {
namespace {

// A file of any size whose byte at offset n is a mix of n's bits, read without holding it.
struct VirtualFile {
    std::uint64_t size = 0;
    int reads = 0;
    static unsigned char byte_at(std::uint64_t n) {
        return static_cast<unsigned char>((n * 0x9E3779B97F4A7C15ULL) >> 56);
    }
    ByteSource source() {
        return {[this](std::int64_t offset, unsigned char* into, std::size_t count) {
            ++reads;
            const auto at = std::uint64_t(offset);
            if (at >= size) return std::int64_t{0};
            // Short reads, as a file system may give them.
            const std::size_t n = std::size_t(std::min<std::uint64_t>({count, size - at, 1000}));
            for (std::size_t i = 0; i < n; ++i)
                into[i] = byte_at(at + i);
            return std::int64_t(n);
        }};
    }
};

// What the table must read: the unchanged bytes before `base`, then the model's bytes.
struct Model {
    std::uint64_t base = 0;
    std::vector<unsigned char> tail;
};

std::vector<unsigned char> read_all_from(const PieceTable& table, const ByteSource& file,
                                         std::uint64_t offset, std::size_t count) {
    std::vector<unsigned char> got(count);
    const std::int64_t n = table.read(file, offset, got.data(), count);
    EXPECT_GE(n, 0);
    got.resize(std::size_t(std::max<std::int64_t>(n, 0)));
    return got;
}

void expect_same(const PieceTable& table, const ByteSource& file, const Model& model,
                 const std::string& where) {
    ASSERT_EQ(table.size(), model.base + model.tail.size()) << where;
    // The seam with the untouched head, then the whole edited tail.
    const std::uint64_t from = model.base >= 16 ? model.base - 16 : 0;
    std::vector<unsigned char> want;
    for (std::uint64_t n = from; n < model.base; ++n)
        want.push_back(VirtualFile::byte_at(n));
    want.insert(want.end(), model.tail.begin(), model.tail.end());
    ASSERT_EQ(read_all_from(table, file, from, want.size() + 5), want) << where;
}

// Random inserts, erasures, overwrites, block copies, undos and redos, each checked against
// a plain vector of the bytes, on a file larger than 4 GiB edited near its end: every offset
// is past what 32 bits hold.
TEST(PieceTable, MatchesAVectorModelThroughRandomEditsPastFourGiB) {
    for (const std::uint64_t base : {std::uint64_t{0}, (std::uint64_t{5} << 30) - 3000}) {
        VirtualFile file;
        file.size = base + 3000;
        const ByteSource source = file.source();
        PieceTable table;
        table.reset(file.size);
        Model model{base, {}};
        for (std::uint64_t n = base; n < file.size; ++n)
            model.tail.push_back(VirtualFile::byte_at(n));
        std::vector<std::vector<unsigned char>> undo_models{model.tail};
        std::size_t done = 0;

        std::mt19937_64 random(base + 7);
        const auto pick = [&](std::uint64_t bound) { return bound == 0 ? 0 : random() % bound; };
        for (int step = 0; step < 3000; ++step) {
            const std::uint64_t at = pick(model.tail.size() + 1);
            const int kind = int(pick(6));
            std::string bytes(std::size_t(1 + pick(40)), '\0');
            for (char& c : bytes)
                c = static_cast<char>(pick(256));
            std::vector<unsigned char>& t = model.tail;
            const auto pos = t.begin() + std::ptrdiff_t(at);
            bool edited = true;
            if (kind == 0) {
                table.insert(base + at, bytes);
                t.insert(pos, bytes.begin(), bytes.end());
            } else if (kind == 1) {
                const std::uint64_t count = std::min<std::uint64_t>(pick(60), t.size() - at);
                table.erase(base + at, count);
                t.erase(pos, pos + std::ptrdiff_t(count));
                edited = count > 0;
            } else if (kind == 2) {
                table.overwrite(base + at, bytes);
                const std::size_t over = std::min(bytes.size(), std::size_t(t.size() - at));
                std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(over), pos);
                t.insert(t.begin() + std::ptrdiff_t(at + over),
                         bytes.begin() + std::ptrdiff_t(over), bytes.end());
            } else if (kind == 3 && !t.empty()) {
                const std::uint64_t from = pick(t.size());
                const std::uint64_t count = std::min<std::uint64_t>(1 + pick(100), t.size() - from);
                const std::uint64_t replaced = std::min<std::uint64_t>(pick(50), t.size() - at);
                table.copy_range(base + at, replaced, base + from, count);
                const std::vector<unsigned char> copy(t.begin() + std::ptrdiff_t(from),
                                                      t.begin() + std::ptrdiff_t(from + count));
                t.erase(pos, pos + std::ptrdiff_t(replaced));
                t.insert(t.begin() + std::ptrdiff_t(at), copy.begin(), copy.end());
            } else if (kind == 4 && table.can_undo()) {
                table.undo();
                t = undo_models[--done];
                edited = false;
            } else if (kind == 5 && table.can_redo()) {
                table.redo();
                t = undo_models[++done];
                edited = false;
            } else {
                edited = false;
            }
            if (edited) {
                undo_models.resize(done + 1);
                undo_models.push_back(t);
                ++done;
            }
            expect_same(table, source, model, "step " + std::to_string(step));
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Everything undone gives the file back, piece for piece.
        while (table.can_undo())
            table.undo();
        EXPECT_EQ(table.pieces(), (std::vector<Piece>{{false, 0, file.size}}));
        EXPECT_TRUE(table.only_overwrites());
    }
}

TEST(PieceTable, TellsInPlaceOverwritesFromMovedBytes) {
    struct Case {
        const char* name;
        void (*edit)(PieceTable&);
        bool in_place;
        bool modified;
    };
    const Case cases[] = {
        {"nothing", [](PieceTable&) {}, true, false},
        {"overwrite", [](PieceTable& t) { t.overwrite(10, "ab"); }, true, true},
        {"insert", [](PieceTable& t) { t.insert(10, "ab"); }, false, true},
        {"erase", [](PieceTable& t) { t.erase(10, 2); }, false, true},
        {"erase then insert the same count",
         [](PieceTable& t) {
             t.erase(10, 2);
             t.insert(10, "ab");
         },
         true, true},
        {"insert then erase elsewhere",
         [](PieceTable& t) {
             t.insert(0, "a");
             t.erase(50, 1);
         },
         false, true},
        {"undone insert",
         [](PieceTable& t) {
             t.insert(3, "abc");
             t.undo();
         },
         true, false},
        {"append at the end", [](PieceTable& t) { t.overwrite(100, "z"); }, false, true},
    };
    for (const Case& c : cases) {
        PieceTable table;
        table.reset(100);
        c.edit(table);
        EXPECT_EQ(table.only_overwrites(), c.in_place) << c.name;
        EXPECT_EQ(table.modified(), c.modified) << c.name;
    }
}

// A new edit after an undo drops the redo steps; the saved state stays reachable only
// while it is on the history.
TEST(PieceTable, CleanStateFollowsTheHistory) {
    PieceTable table;
    table.reset(10);
    table.insert(0, "x");
    table.mark_clean();
    EXPECT_FALSE(table.modified());
    table.undo();
    EXPECT_TRUE(table.modified());
    table.insert(0, "y"); // the clean state is gone from the history
    EXPECT_TRUE(table.modified());
    table.undo();
    EXPECT_TRUE(table.modified());
    EXPECT_TRUE(table.can_redo());
}

// Typing a run of bytes keeps one added piece, so memory grows with the typing only.
TEST(PieceTable, ARunOfTypedBytesStaysOnePiece) {
    PieceTable table;
    table.reset(1000);
    for (int i = 0; i < 200; ++i)
        table.insert(500 + std::uint64_t(i), std::string(1, char('a' + i % 26)));
    EXPECT_EQ(table.pieces().size(), 3u);
    EXPECT_EQ(table.added_bytes().size(), 200u);
}

TEST(PieceTable, AFailedFileReadIsReported) {
    PieceTable table;
    table.reset(100);
    table.insert(0, "ab");
    const ByteSource failing{
        [](std::int64_t, unsigned char*, std::size_t) { return std::int64_t{-1}; }};
    unsigned char buffer[8];
    EXPECT_EQ(table.read(failing, 0, buffer, 2), 2); // only added bytes: no file read
    EXPECT_EQ(table.read(failing, 0, buffer, 8), -1);
}

// A file held in a string that can be written in place, as the save does.
struct WritableFile {
    std::string bytes;
    ByteSource source() {
        return {[this](std::int64_t offset, unsigned char* into, std::size_t count) {
            const auto at = std::size_t(offset);
            if (at >= bytes.size()) return std::int64_t{0};
            const std::size_t n = std::min({count, bytes.size() - at, std::size_t(3)});
            std::copy_n(bytes.data() + at, n, into);
            return std::int64_t(n);
        }};
    }
};

std::string read_whole(const PieceTable& table, const ByteSource& file) {
    std::string got(std::size_t(table.size()), '\0');
    EXPECT_EQ(table.read(file, 0, reinterpret_cast<unsigned char*>(got.data()), got.size()),
              std::int64_t(got.size()));
    return got;
}

// Overwrites saved where they lie: the bytes under them are kept first, so undo after the
// save gives every earlier state again and redo comes back to the saved one, though the
// file now holds the new bytes.
TEST(PieceTable, UndoAfterAnInPlaceSaveGivesTheBytesTheFileHad) {
    WritableFile file{"0123456789abcdef"};
    PieceTable table;
    table.reset(file.bytes.size());
    std::vector<std::string> states{file.bytes};
    table.overwrite(2, "XYZ");
    states.push_back(read_whole(table, file.source()));
    table.overwrite(3, "Q");
    states.push_back(read_whole(table, file.source()));
    table.erase(8, 2); // a deletion and an insertion that keep every other byte in place
    states.push_back(read_whole(table, file.source()));
    table.insert(8, "ab");
    states.push_back(read_whole(table, file.source()));
    table.overwrite(15, "!");
    states.push_back(read_whole(table, file.source()));
    ASSERT_TRUE(table.only_overwrites());
    ASSERT_TRUE(table.keep_bytes_under_added(file.source()));
    EXPECT_EQ(read_whole(table, file.source()), states.back());
    file.bytes = states.back(); // written in place
    table.mark_clean();
    for (std::size_t n = states.size() - 1; n-- > 0;) {
        table.undo();
        EXPECT_EQ(read_whole(table, file.source()), states[n]) << "after undo to state " << n;
        EXPECT_TRUE(table.modified());
    }
    while (table.can_redo())
        table.redo();
    EXPECT_EQ(read_whole(table, file.source()), file.bytes);
    EXPECT_FALSE(table.modified());
}

// A file that cannot be read leaves the table as it was.
TEST(PieceTable, KeepingTheBytesUnderAddedOnesFailsWhole) {
    WritableFile file{"0123456789"};
    PieceTable table;
    table.reset(file.bytes.size());
    table.overwrite(4, "ab");
    const std::vector<Piece> before = table.pieces();
    const std::size_t added = table.added_bytes().size();
    const ByteSource failing{
        [](std::int64_t, unsigned char*, std::size_t) { return std::int64_t{-1}; }};
    EXPECT_FALSE(table.keep_bytes_under_added(failing));
    EXPECT_EQ(table.pieces(), before);
    EXPECT_EQ(table.added_bytes().size(), added);
    table.undo();
    EXPECT_EQ(read_whole(table, file.source()), "0123456789");
}

} // namespace
} // namespace ko::hex
