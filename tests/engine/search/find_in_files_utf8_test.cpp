// Find in files where the program reads UTF-8 texts: every file is searched in its own form
// (UTF-8 as it is, UTF-16 decoded, a file that is not UTF-8 as Windows-1252 characters) and
// its lines are listed as UTF-8 characters, whichever way the file is read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/file_tree_fixture.hpp"
#include "engine/search/find_in_files.hpp"
#include "engine/search/match_list.hpp"
#include "search/expression.hpp"

namespace ko::engine {
namespace {

namespace fs = std::filesystem;

// write creates a file from a path relative to the test's tree and returns its full path.
class FindInFilesUtf8Test : public testing::FileTreeTest {};

struct Found {
    int line;
    std::string text;
    // This is the byte offset of the first hit within text, or -1 when the entry has no hits. For
    // "café €" it is 6: "caf", the two UTF-8 bytes of é and the blank come first.
    int offset; // of the first hit
    bool operator==(const Found&) const = default;
};

// Lets googletest print Found values in failure messages as line:text@offset.
std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << f.line << ":" << f.text << "@" << f.offset;
}

// These settings are used for every search here: UTF-8 is looked for in each file, texts are
// handled as UTF-8 and line ends are detected from the file.
files::ReadWriteSettings utf8_settings() {
    files::ReadWriteSettings s;
    s.detect_utf8 = true;
    s.utf8_texts = true;
    s.detect_line_ends = true;
    return s;
}

// The lines found in `path` by the walk (one and two threads) and by the reader alone; all
// three must agree.
std::vector<Found> found_in(const std::string& path, const search::SearchRequest& request) {
    std::vector<std::vector<Found>> results;
    for (int threads : {1, 2}) {
        // A fresh list is made for each thread count; wait_finished blocks until the walk is done,
        // so the entries read afterwards are complete.
        auto list = std::make_shared<MatchList>(MatchListKind::files, "t", "", 0, 0);
        FindInFilesRequest r;
        // The file's own directory is searched, with its file name as the pattern, so the case's
        // file is the only one found; each case is written to a directory of its own for this
        // reason.
        r.directories = fs::path(path).parent_path().string();
        r.file_types = fs::path(path).filename().string();
        r.search = request;
        r.settings = utf8_settings();
        r.threads = threads;
        start_find_in_files(list, r);
        list->wait_finished();
        std::vector<Found> found;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const MatchEntry e = list->entry(i);
            // Only the offset of the first hit is compared.
            found.push_back({e.line, e.text, e.hits.empty() ? -1 : e.hits.front().offset});
        }
        results.push_back(found);
    }
    // search_file reads the one file directly, outside the walk; its entries are the reference
    // that both walks must equal.
    search::LineSearch line_search(request);
    MatchList list(MatchListKind::files, "t", "", 0, 0);
    FileMatches matches;
    EXPECT_TRUE(search_file(path, line_search, utf8_settings(), list, matches));
    std::vector<Found> slow;
    for (const MatchEntry& e : matches.entries)
        slow.push_back({e.line, e.text, e.hits.empty() ? -1 : e.hits.front().offset});
    EXPECT_EQ(results[0], slow) << "the walk and the reader differ";
    EXPECT_EQ(results[0], results[1]);
    return results[0];
}

// Builds UTF-16 bytes behind a byte-order mark, writing each code unit high byte first for
// big-endian and low byte first otherwise: u'A' gives 0x41 0x00 little-endian and 0x00 0x41
// big-endian.
std::string utf16(const std::u16string& text, bool big_endian) {
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

TEST_F(FindInFilesUtf8Test, EachFileIsSearchedInItsOwnForm) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
        bool ignore_case;
        bool regex;
        std::vector<Found> found;
    };
    // The UTF-16 cases list their lines as UTF-8, and the 8-bit case shows byte 0x80 as the euro
    // sign of Windows-1252. The last case looks for a byte that occurs only inside a character's
    // encoding and must find nothing.
    const Case cases[] = {
        {"UTF-8", "x\r\nabc 日本語\r\n", "日本", false, false, {{2, "abc 日本語", 4}}},
        {"UTF-16LE", utf16(u"abc\r\n日本 x\r\n", false), "日本", false, false, {{2, "日本 x", 0}}},
        {"UTF-16BE", utf16(u"日本\r\n", true), "日本", false, false, {{1, "日本", 0}}},
        {"8-bit: Windows-1252 characters",
         "caf\xE9 \x80\r\n",
         "€",
         false,
         false,
         {{1, "café €", 6}}},
        {"8-bit after ASCII lines", "plain\r\nCAF\xC9\r\n", "café", true, false, {{2, "CAFÉ", 0}}},
        {"folded capitals", "ΑΛΦΑ\r\nx\r\n", "αλφα", true, false, {{1, "ΑΛΦΑ", 0}}},
        {"ASCII text folded in an ASCII file",
         "a\r\nNEEDLE\r\n",
         "needle",
         true,
         false,
         {{2, "NEEDLE", 0}}},
        {"an expression of characters",
         "日本語\r\n日ab語\r\n",
         "日.語",
         false,
         true,
         {{1, "日本語", 0}}},
        {"no hit inside a character", "日本\r\n", "\xAC", false, false, {}},
    };
    // A word table with no entry set; it lives for the whole loop because the request keeps only
    // its address.
    std::array<bool, 256> words{};
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = write("case" + std::to_string(n++) + "/f.txt", c.bytes);
        search::SearchRequest request;
        request.utf8 = true;
        request.ignore_case = c.ignore_case;
        request.keep_tabs = true;
        request.word_table = &words;
        // Declared in the loop body so the compiled expression outlives found_in, which reaches it
        // through the plain pointer in request.expression.
        search::Expression expression;
        if (c.regex) {
            search::CompiledSearch compiled =
                search::compile_expression(c.text, c.ignore_case, true);
            ASSERT_FALSE(compiled.failed()) << compiled.message;
            expression = std::move(compiled.expression);
            request.expression = expression.get();
        } else {
            // Without an expression the text is searched for as plain bytes.
            request.bytes = c.text;
        }
        EXPECT_EQ(found_in(path, request), c.found) << c.what;
    }
}

} // namespace
} // namespace ko::engine
