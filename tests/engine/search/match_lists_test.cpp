// Find in files and the match lists on real files: each file read by the reader's rules
// whichever way it is searched, very long lines, the walk order with several threads, the
// stop, and the saving of a list.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_tree_fixture.hpp"
#include "engine/search/find_in_files.hpp"
#include "engine/search/match_list.hpp"
#include "platform/quiet_thread.hpp"
#include "search/expression.hpp"
#include "support/file_bytes.hpp"
#include "support/unprivileged.hpp"

namespace ko::engine {
namespace {

namespace fs = std::filesystem;

// Each test writes its files under the fixture's root with write and searches them there.
class MatchListsTest : public testing::FileTreeTest {};

struct FileCase {
    const char* what;
    std::string bytes;
    std::string text;
    bool ignore_case;
    bool word;
    bool unix_mode;
    // These are the expected entries as (line number, stored text). The stored text is what the
    // list keeps, which is not always the file's bytes: a TAB may be expanded, or a lone LF kept
    // inside a line.
    std::vector<std::pair<int, std::string>> lines; // line number and stored text
};

// Searches `path` both ways (the raw scan where it applies, and the reader line by line),
// and gives the lines found; both must agree.
std::vector<std::pair<int, std::string>> lines_found(const std::string& path,
                                                     search::SearchRequest request,
                                                     const files::ReadWriteSettings& settings) {
    // Entries from the walk with one thread and with two; both runs and the direct read must give
    // the same lines in the same order.
    std::vector<std::vector<std::pair<int, std::string>>> results;
    for (int threads : {1, 2}) {
        auto list = std::make_shared<MatchList>(MatchListKind::files, "t", "", 0, 0);
        FindInFilesRequest r;
        // Using the parent directory and the file name as the pattern limits the walk to this one
        // file.
        r.directories = fs::path(path).parent_path().string();
        r.file_types = fs::path(path).filename().string();
        r.search = request;
        r.settings = settings;
        r.threads = threads;
        start_find_in_files(list, r);
        // Entries are read only after wait_finished, when the list is complete.
        list->wait_finished();
        std::vector<std::pair<int, std::string>> found;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const MatchEntry e = list->entry(i);
            found.emplace_back(e.line, e.text);
        }
        results.push_back(found);
    }
    // The line-by-line reading of the same file.
    search::LineSearch line_search(request);
    MatchList list(MatchListKind::files, "t", "", 0, 0);
    FileMatches matches;
    // search_file must report success; its entries are taken from matches.
    EXPECT_TRUE(search_file(path, line_search, settings, list, matches));
    std::vector<std::pair<int, std::string>> slow;
    for (const MatchEntry& e : matches.entries)
        slow.emplace_back(e.line, e.text);
    EXPECT_EQ(results[0], slow) << "raw scan and reader differ";
    EXPECT_EQ(results[0], results[1]);
    return results[0];
}

TEST_F(MatchListsTest, EveryFileIsReadByTheReadersRules) {
    const std::string utf16("\xFF\xFEo\0n\0e\0\r\0\n\0n\0e\0e\0d\0l\0e\0\r\0\n\0", 28);
    const FileCase cases[] = {
        {"CR LF lines",
         "one\r\nneedle here\r\nno\r\nneedle\r\n",
         "needle",
         false,
         false,
         false,
         {{2, "needle here"}, {4, "needle"}}},
        {"a lone LF is no line end in MS-DOS mode",
         "a\nneedle\r\nb\r\n",
         "needle",
         false,
         false,
         false,
         {{1, "a\nneedle"}}},
        {"UNIX mode", "a\nx needle\nb\n", "needle", false, false, true, {{2, "x needle"}}},
        {"tabs expand before the hit",
         "\tneedle\r\n",
         "needle",
         false,
         false,
         false,
         {{1, "\t\t\t\t\t\t\t\tneedle"}}},
        {"letters folded", "NeEdLe\r\nnope\r\n", "needle", true, false, false, {{1, "NeEdLe"}}},
        {"whole words", "needles\r\nneedle!\r\n", "needle", false, true, false, {{2, "needle!"}}},
        {"UTF-16", utf16, "needle", false, false, false, {{2, "needle"}}},
        {"a final line without a line end",
         "x\r\nlast needle",
         "needle",
         false,
         false,
         false,
         {{2, "last needle"}}},
        {"a text with a blank is searched line by line",
         "a b\r\nab\r\n",
         "a b",
         false,
         false,
         false,
         {{1, "a b"}}},
    };
    int n = 0;
    for (const FileCase& c : cases) {
        const std::string path = write("case" + std::to_string(n++) + "/f.txt", c.bytes);
        search::SearchRequest request;
        request.bytes = c.text;
        request.ignore_case = c.ignore_case;
        request.find_word = c.word;
        request.keep_tabs = true;
        // Only a to z count as word bytes. "needles" fails the whole-word test at 's', while
        // "needle!" passes because '!' is not one.
        std::array<bool, 256> words{};
        for (int ch = 'a'; ch <= 'z'; ++ch)
            words[static_cast<std::size_t>(ch)] = true;
        request.word_table = &words;
        files::ReadWriteSettings settings;
        // Without this setting CR LF ends a line; UNIX mode makes LF alone the line end.
        if (c.unix_mode) settings.eol_string = "\n";
        EXPECT_EQ(lines_found(path, request, settings), c.lines) << c.what;
    }
}

TEST_F(MatchListsTest, LineEndsAndUtf8AreDetectedAsTheReaderDetectsThem) {
    // Each line is 8 bytes (caf, the two bytes of é, a blank, x and LF), so the 20000 lines make
    // 160000 bytes.
    std::string many_reads; // lines of narrowed characters over more than one read
    for (int i = 0; i < 20000; ++i)
        many_reads += "caf\xc3\xa9 x\n";
    struct DetectCase {
        const char* what;
        std::string bytes;
        bool utf8;
        std::vector<std::pair<int, std::string>> lines;
    };
    // The first line end found sets the mode: LF first keeps the CR of "x needle\r" as data, and
    // CR LF first keeps a lone LF inside a line. UTF-8 is narrowed to one byte a character (é to
    // 0xE9, € to 0x80) and a byte-order mark is dropped. A byte that is not UTF-8, or a character
    // Windows-1252 lacks, makes the whole file read as bytes, even after 160000 narrowed bytes.
    const DetectCase cases[] = {
        {"LF first: UNIX line ends", "a\nx needle\r\nb\n", false, {{2, "x needle\r"}}},
        {"CR LF first: a lone LF is data", "a\r\nb\nneedle\r\n", false, {{2, "b\nneedle"}}},
        {"UTF-8 narrowed", "caf\xc3\xa9 needle\n", true, {{1, "caf\xe9 needle"}}},
        {"UTF-8 given up after narrowing: read again as bytes",
         "\xc3\xa9\n\xff needle\n",
         true,
         {{2, "\xff needle"}}},
        {"no UTF-8 looked for", "caf\xc3\xa9 needle\n", false, {{1, "caf\xc3\xa9 needle"}}},
        {"UTF-8 narrowed, a TAB in front of the hit",
         "caf\xc3\xa9\tneedle \xe2\x82\xac\n",
         true,
         {{1, "caf\xe9\t\t\t\tneedle \x80"}}},
        {"a character Windows-1252 lacks: the file is read as bytes",
         "caf\xc3\xa9 needle\n\xe6\x97\xa5\n",
         true,
         {{1, "caf\xc3\xa9 needle"}}},
        {"a byte-order mark", "\xef\xbb\xbfneedle caf\xc3\xa9\n", true, {{1, "needle caf\xe9"}}},
        {"narrowed over many reads",
         many_reads + "needle \xc3\xa9\n",
         true,
         {{20001, "needle \xe9"}}},
        {"a character Windows-1252 lacks, then many reads",
         "\xe6\x97\xa5\n" + many_reads + "needle \xc3\xa9\n",
         true,
         {{20002, "needle \xc3\xa9"}}},
        {"narrowed over many reads, then a character Windows-1252 lacks",
         many_reads + "needle \xc3\xa9\n\xe6\x97\xa5\n",
         true,
         {{20001, "needle \xc3\xa9"}}},
    };
    int n = 0;
    for (const DetectCase& c : cases) {
        const std::string path = write("detect" + std::to_string(n++) + "/f.txt", c.bytes);
        search::SearchRequest request;
        request.bytes = "needle";
        files::ReadWriteSettings settings;
        settings.detect_line_ends = true;
        settings.detect_utf8 = c.utf8;
        // Trailing bytes are kept, so a CR left on an LF-ended line shows in the stored text.
        settings.trim_trailing = false;
        EXPECT_EQ(lines_found(path, request, settings), c.lines) << c.what;
    }
}

TEST_F(MatchListsTest, ExpressionsFindEveryHitOfALine) {
    const std::string path = write("r/f.txt", "ab1 cd22 e\r\nnone\r\n");
    search::Expression expression = search::compile_expression("[0-9]+", false).expression;
    ASSERT_TRUE(expression);
    search::SearchRequest request;
    request.expression = expression.get();
    search::LineSearch line_search(request);
    MatchList list(MatchListKind::files, "t", "", 0, 0);
    FileMatches matches;
    // Empty settings read the file with the default CR LF line ends.
    ASSERT_TRUE(search_file(path, line_search, {}, list, matches));
    ASSERT_EQ(matches.entries.size(), 1u);
    const std::vector<search::HitRange>& hits = matches.entries[0].hits;
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].offset, 2);
    EXPECT_EQ(hits[0].length, 1);
    EXPECT_EQ(hits[1].offset, 6);
    EXPECT_EQ(hits[1].length, 2);
}

TEST_F(MatchListsTest, ExpressionsLookForTheirRequiredPieceAsTheReaderStoresTheLines) {
    struct ExpressionCase {
        const char* what;
        std::string bytes;
        const char* expression;
        bool ignore_case;
        int escape_display;
        std::vector<std::pair<int, std::string>> lines;
    };
    // escape_display 1 stores byte 0x01 as ESC followed by a letter, so "x\x01BC" is kept as
    // "x\x1bABC" and ABC is found there. After "int" a TAB fills to the next stop as five TABs.
    // The 19-byte binary file (3 + 6 control bytes + 5 + 5) gives no entry even though both of its
    // lines hold the piece.
    const ExpressionCase cases[] = {
        {"a piece, lines with and without it",
         "def go(self):\r\ndef go(other):\r\n  def x(self\r\n",
         "def [a-z_]+\\(self",
         false,
         2,
         {{1, "def go(self):"}, {3, "  def x(self"}}},
        {"letters folded",
         "DEF Go(SELF)\r\nx\r\n",
         "def [a-z_]+\\(self",
         true,
         2,
         {{1, "DEF Go(SELF)"}}},
        {"a TAB the matcher sees as a blank",
         "int\tvalue;\r\nint value;\r\n",
         "int +value",
         false,
         2,
         {{1, "int\t\t\t\t\tvalue;"}, {2, "int value;"}}},
        {"no piece: every line is matched",
         "ab12\r\ncd\r\n3\r\n",
         "[0-9]+",
         false,
         2,
         {{1, "ab12"}, {3, "3"}}},
        {"an alternation", "foo\r\nbar\r\nbaz\r\n", "foo|baz", false, 2, {{1, "foo"}, {3, "baz"}}},
        {"a back reference", "abab x\r\nabba x\r\n", "(ab)\\1 x", false, 2, {{1, "abab x"}}},
        {"anchors", "static x\r\n static\r\nstatic\r\n", "^static$", false, 2, {{3, "static"}}},
        {"a control byte shown as ESC and a letter makes the piece",
         std::string("x\x01"
                     "BC\r\nABC\r\n"),
         "ABC",
         false,
         1,
         {{1, "x\x1b"
              "ABC"},
          {2, "ABC"}}},
        {"a piece found in a binary file is not listed",
         std::string("abc\0\x01\x02\x03\x04\x05"
                     "def\r\nabc\r\n",
                     19),
         "abc",
         false,
         2,
         {}},
    };
    int n = 0;
    for (const ExpressionCase& c : cases) {
        const std::string path = write("expr" + std::to_string(n++) + "/f.txt", c.bytes);
        search::Expression expression =
            search::compile_expression(c.expression, c.ignore_case).expression;
        ASSERT_TRUE(expression) << c.what;
        search::SearchRequest request;
        request.expression = expression.get();
        request.ignore_case = c.ignore_case;
        request.keep_tabs = true;
        files::ReadWriteSettings settings;
        settings.escape_display = c.escape_display;
        EXPECT_EQ(lines_found(path, request, settings), c.lines) << c.what;
    }
}

// Random files and expressions: the raw scan for the piece an expression requires, then the
// matcher on the lines holding it, lists exactly the lines the matcher finds on every line as
// the reader hands them over (lines_found compares the two).
TEST_F(MatchListsTest, TheCandidateScanOfFilesAgreesWithTheMatcherOnRandomExpressions) {
    // A fixed seed keeps the 60 rounds the same on every run; below(n) draws a value from 0 to n -
    // 1.
    std::mt19937 random(5);
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const std::vector<std::string> atoms = {"ab", "bc", "a", "(", "\\(", ".",   "[ab]",
                                            "x",  "^",  "$", " ", "\\b", "\\w", "c+"};
    int scanned = 0;
    for (int round = 0; round < 60; ++round) {
        // Even rounds use LF line ends, odd ones CR LF.
        const bool unix_mode = round % 2 == 0;
        std::string bytes;
        // Up to 39 lines of up to 19 bytes each, drawn from the 11-byte pool; a draw of 0 lines
        // gives an empty file.
        for (int line = below(40); line > 0; --line) {
            for (int k = below(20); k > 0; --k)
                bytes.push_back("abcABC(. x\t"[below(11)]);
            bytes += unix_mode ? "\n" : "\r\n";
        }
        std::string expression;
        // One to four atoms, each followed by '|' one time in five. A trailing '|' is removed, and
        // at least one atom is always added, so expression is never empty when back() is read.
        for (int k = 1 + below(4); k > 0; --k) {
            expression += atoms[static_cast<std::size_t>(below(static_cast<int>(atoms.size())))];
            if (below(5) == 0) expression += "|";
        }
        if (expression.back() == '|') expression.pop_back();
        const bool ignore_case = below(2) == 1;
        search::Expression compiled =
            search::compile_expression(expression, ignore_case).expression;
        if (!compiled) continue; // "(" alone, for one
        search::SearchRequest request;
        request.expression = compiled.get();
        request.ignore_case = ignore_case;
        search::LineSearch probe(request);
        // Rounds whose expression has a required piece go through the raw scan; they are counted
        // for the check at the end.
        if (!probe.candidate_bytes().empty()) ++scanned;
        files::ReadWriteSettings settings;
        settings.eol_string = unix_mode ? "\n" : "\r\n";
        const std::string path = write("random" + std::to_string(round) + "/f.txt", bytes);
        lines_found(path, request, settings);
        // Stops at the first failing round and names its expression, so that expression is
        // reported once.
        if (HasFailure()) {
            ADD_FAILURE() << "expression " << expression << (ignore_case ? " ignoring case" : "");
            break;
        }
    }
    EXPECT_GT(scanned, 20); // most rounds go through the scan, not only the reader
}

// A file with zero bytes and other control bytes in its first 64 KiB is a binary file: it is
// passed over and counted. A text with a stray zero byte, a zero byte behind the first
// 64 KiB and UTF-16 are searched.
TEST_F(MatchListsTest, BinaryFilesArePassedOverAndCountedTextsWithAStrayZeroByteAreNot) {
    // A zero byte in a text line (9 bytes), then a second needle line; both lines are listed, and
    // the first keeps its zero.
    const std::string stray = std::string("needle\0\r\n", 9) + "needle\r\n";
    // 70000 bytes before the zero byte put it past the first 65536, so the file is searched.
    std::string late(70000, 'x');
    late += std::string("\r\nneedle\0\r\n", 11);
    // 18 bytes: FF FE, then eight 2-byte units for "needle\r\n".
    const std::string utf16("\xFF\xFEn\0e\0e\0d\0l\0e\0\r\0\n\0", 18);
    std::string binary;
    // Eight copies of a 16-byte block holding zeros and other control bytes fill the first 128
    // bytes, so d.txt counts as binary despite its needle line.
    for (int i = 0; i < 8; ++i)
        binary += std::string("\x7f"
                              "ELF\x02\x01\x01\0\0\0\0\0\x03\0>\0",
                              16);
    binary += "needle\r\n";
    write("bin/a.txt", stray);
    write("bin/b.txt", late);
    write("bin/c.txt", utf16);
    write("bin/d.txt", binary);
    auto list = std::make_shared<MatchList>(MatchListKind::files, "needle", "", 0, 0);
    FindInFilesRequest r;
    r.directories = (root / "bin").string();
    r.file_types = "*.txt";
    r.search.bytes = "needle";
    start_find_in_files(list, r);
    list->wait_finished();
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ(list->entry(0).path, (root / "bin" / "a.txt").string());
    EXPECT_EQ(list->entry(0).text, std::string("needle\0", 7));
    EXPECT_EQ(list->entry(1).line, 2);
    EXPECT_EQ(list->entry(2).path, (root / "bin" / "b.txt").string());
    EXPECT_EQ(list->entry(2).line, 2);
    EXPECT_EQ(list->entry(3).path, (root / "bin" / "c.txt").string());
    EXPECT_EQ(list->binary(), 1);
    EXPECT_EQ(list->binary_note(), "1 binary file passed over");
    EXPECT_EQ(list->running_title(), "Search for \"needle\" (4), 1 binary file passed over");
}

TEST_F(MatchListsTest, LineNumbersStayRightAcrossTheReadsOfABigFile) {
    for (const bool unix_mode : {false, true}) {
        const std::string end = unix_mode ? "\n" : "\r\n";
        std::string bytes;
        std::vector<std::pair<int, std::string>> expected;
        // 200000 lines whose length is line % 61, so lengths run from 0 to 60.
        for (int line = 1; line <= 200000; ++line) {
            // Lines of every length, a lone CR or LF now and then, the hit every 997 lines.
            std::string text(static_cast<std::size_t>(line % 61), 'a' + line % 26);
            // Every 13th line gets a lone CR (UNIX mode) or a lone LF (MS-DOS mode), which is no
            // line end in that mode and must not shift the count.
            if (line % 13 == 0) text += unix_mode ? "\r" : "\n";
            if (line % 997 == 0) {
                text += " hit";
                expected.emplace_back(line, text);
            }
            bytes += text + end;
        }
        const std::string path = write(unix_mode ? "big_unix/f.txt" : "big_dos/f.txt", bytes);
        search::SearchRequest request;
        request.bytes = "hit";
        files::ReadWriteSettings settings;
        settings.eol_string = end;
        settings.trim_trailing = false;
        const auto found = lines_found(path, request, settings);
        ASSERT_EQ(found.size(), expected.size());
        // Only the line numbers are compared.
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i].first, expected[i].first) << i;
    }
}

TEST_F(MatchListsTest, FilesEndingAroundTheSizesReadAtATimeAreSearchedToTheirLastByte) {
    // The scan reads a file in pieces of a power of two; a file may end just before, on or
    // just behind such a size, with its last line ended or not, and a hit may straddle it.
    int n = 0;
    for (const std::size_t size :
         {std::size_t{65535}, std::size_t{65536}, std::size_t{131071}, std::size_t{131072},
          std::size_t{131073}, std::size_t{262144}, std::size_t{262147}}) {
        for (const bool ended : {false, true}) {
            const std::string last = ended ? "last hit\n" : "last hit";
            std::string bytes = "first hit\n";
            // Pads with lines of up to 80 bytes (79 x's and an LF) until the padding plus the last
            // line is exactly size. The final padding line may be shorter, down to a lone LF when
            // one byte remains.
            while (bytes.size() + last.size() < size) {
                const std::size_t line =
                    std::min<std::size_t>(80, size - bytes.size() - last.size());
                bytes += std::string(line - 1, 'x') + "\n";
            }
            // A hit across every 64 KiB boundary the file holds.
            for (std::size_t at = 65536; at + 1 < bytes.size(); at += 65536)
                bytes.replace(at - 2, 3, "hit");
            bytes += last;
            ASSERT_EQ(bytes.size(), size);
            const std::string path = write("edge" + std::to_string(n++) + "/f.txt", bytes);
            search::SearchRequest request;
            request.bytes = "hit";
            files::ReadWriteSettings settings;
            settings.eol_string = "\n";
            settings.trim_trailing = false;
            std::vector<std::pair<int, std::string>> expected;
            int number = 1;
            // Expected lines come from splitting the same bytes on LF, numbered from 1. A file
            // that ends in LF gets no empty line after it.
            for (std::size_t from = 0; from < bytes.size(); ++number) {
                std::size_t end = bytes.find('\n', from);
                if (end == std::string::npos) end = bytes.size();
                const std::string line = bytes.substr(from, end - from);
                if (line.find("hit") != std::string::npos) expected.emplace_back(number, line);
                from = end + 1;
            }
            // The first line and the last line always hold a hit.
            ASSERT_GE(expected.size(), 2u);
            EXPECT_EQ(expected.back().second, "last hit");
            EXPECT_EQ(lines_found(path, request, settings), expected)
                << size << (ended ? " ended" : "");
        }
    }
}

TEST_F(MatchListsTest, DirectoriesOfManyFilesKeepTheWalkOrderWhileTheSearchRuns) {
    // Many files a directory (the workers take several of one directory at a time), files
    // before subdirectories, later files smaller so that they are done sooner.
    std::vector<std::string> expected;
    // Fills a directory with count files f00, f01 and so on; zero-padded names keep name order
    // equal to number order. The size (count - i) % 9 * 60000 makes later files mostly smaller,
    // down to no x's when the remainder is 0.
    const auto add = [&](const std::string& directory, int count) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/f%02d.txt", i);
            const std::size_t size = static_cast<std::size_t>((count - i) % 9) * 60000;
            write(directory + name, std::string(size, 'x') + " hit\n");
            expected.push_back((root / (directory + name)).string());
        }
    };
    add("a", 45);
    add("a/sub", 20);
    add("a/sub/deeper", 3);
    add("b", 33);
    // no.txt lacks the hit, so it is not among the expected paths.
    write("b/no.txt", "nothing here\n");
    auto list = std::make_shared<MatchList>(MatchListKind::files, "hit", "", 0, 0);
    FindInFilesRequest r;
    r.directories = root.string();
    r.file_types = "*.txt";
    r.subdirectories = true;
    r.search.bytes = "hit";
    r.threads = 3;
    start_find_in_files(list, r);
    std::vector<std::vector<std::string>> seen;
    // Snapshots are taken in a busy loop while the walk runs.
    while (!list->finished()) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < list->size(); ++i)
            paths.push_back(list->entry(i).path);
        seen.push_back(std::move(paths));
    }
    std::vector<std::string> all;
    for (std::size_t i = 0; i < list->size(); ++i)
        all.push_back(list->entry(i).path);
    EXPECT_EQ(all, expected);
    for (const std::vector<std::string>& paths : seen) {
        // Every snapshot must equal the head of the final list, so entries are never listed out of
        // walk order and never taken back.
        ASSERT_LE(paths.size(), all.size());
        EXPECT_TRUE(std::equal(paths.begin(), paths.end(), all.begin()));
    }
}

// Without a thread to spare (the user may start no more processes) the search runs on the
// caller's thread, without workers: the list is complete, in walk order, when the call
// returns.
TEST_F(MatchListsTest, WithoutThreadsToSpareTheCallerSearches) {
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) { // several batches of one directory
        char name[32];
        std::snprintf(name, sizeof name, "d/f%02d.txt", i);
        // write returns the full path. The files with i % 3 == 0 hold no hit and are taken off
        // again, leaving 26 of 40.
        expected.push_back(write(name, i % 3 == 0 ? "no\n" : "a hit\n"));
        if (i % 3 == 0) expected.pop_back();
    }
    ::ko::testing::open_to_unprivileged(root.string());
    ::ko::testing::run_unprivileged([&] {
        const rlimit none{0, 0};
        // With RLIMIT_NPROC at 0 the user may start no new thread. The probe checks that
        // start_quiet_thread then gives back a thread that is not joinable.
        ASSERT_EQ(::setrlimit(RLIMIT_NPROC, &none), 0);
        std::thread probe = platform::start_quiet_thread([] {});
        const bool started = probe.joinable();
        if (started) probe.join();
        ASSERT_FALSE(started) << "the limit does not keep threads from starting";
        auto list = std::make_shared<MatchList>(MatchListKind::files, "hit", "", 0, 0);
        FindInFilesRequest r;
        r.directories = root.string();
        r.file_types = "*.txt";
        r.subdirectories = true;
        r.search.bytes = "hit";
        r.threads = 2;
        // Two threads are asked for but none can start; the list must be finished when the call
        // returns, without wait_finished.
        start_find_in_files(list, r);
        EXPECT_TRUE(list->finished());
        std::vector<std::string> all;
        for (std::size_t i = 0; i < list->size(); ++i)
            all.push_back(list->entry(i).path);
        EXPECT_EQ(all, expected);
    });
}

TEST_F(MatchListsTest, AHugeLineIsSearchedInPiecesAndKeepsOnlyItsHead) {
    // 9 << 20 bytes of a's come before the hit, then 1000 b's.
    std::string bytes(9u << 20, 'a');
    bytes += "needle";
    bytes += std::string(1000, 'b');
    const std::string path = write("big/f.txt", bytes + "\r\nneedle\r\n");
    search::SearchRequest request;
    request.bytes = "needle";
    const auto found = lines_found(path, request, {});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].first, 1);
    // The stored text is the line's first kEntryTextLimit bytes, all a's, far ahead of the hit;
    // the next line still gets number 2.
    EXPECT_EQ(found[0].second, std::string(kEntryTextLimit, 'a'));
    EXPECT_EQ(found[1], (std::pair<int, std::string>{2, "needle"}));
}

TEST_F(MatchListsTest, FilesAreListedInWalkOrderWhateverThreadFinishesFirst) {
    std::vector<std::string> expected;
    for (int i = 0; i < 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "d%02d/f.txt", i);
        // Bigger files first, so that the later ones are done earlier.
        write(name, std::string(static_cast<std::size_t>((60 - i) * 20000), 'x') + " hit\r\n");
        expected.push_back((root / name).string());
    }
    auto list = std::make_shared<MatchList>(MatchListKind::files, "hit", "", 0, 0);
    FindInFilesRequest r;
    r.directories = root.string();
    r.file_types = "*.txt";
    r.subdirectories = true;
    r.search.bytes = "hit";
    r.threads = 4;
    start_find_in_files(list, r);
    list->wait_finished();
    ASSERT_EQ(list->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(list->entry(i).path, expected[i]);
}

TEST_F(MatchListsTest, EntriesSeenWhileTheSearchRunsAreAlwaysTheHeadOfTheWalkOrder) {
    for (int i = 0; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "w%02d/f.txt", i);
        // Sizes of (i % 7) * 200000 run from 0 to 1200000 bytes of x's.
        write(name, std::string(static_cast<std::size_t>((i % 7) * 200000), 'x') + " hit\r\n");
    }
    auto list = std::make_shared<MatchList>(MatchListKind::files, "hit", "", 0, 0);
    FindInFilesRequest r;
    r.directories = root.string();
    r.file_types = "*.txt";
    r.subdirectories = true;
    r.search.bytes = "hit";
    r.threads = 3;
    start_find_in_files(list, r);
    std::vector<std::vector<std::string>> seen;
    while (!list->finished()) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < list->size(); ++i)
            paths.push_back(list->entry(i).path);
        seen.push_back(std::move(paths));
    }
    ASSERT_EQ(list->size(), 40u);
    std::vector<std::string> all;
    for (std::size_t i = 0; i < list->size(); ++i)
        all.push_back(list->entry(i).path);
    // w00 to w39 sort in walk order thanks to the zero padding.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    for (const std::vector<std::string>& paths : seen) {
        ASSERT_LE(paths.size(), all.size());
        EXPECT_TRUE(std::equal(paths.begin(), paths.end(), all.begin()));
    }
}

TEST_F(MatchListsTest, AWindowWaitingForTheFirstEntryIsWokenByItOrByTheEnd) {
    MatchList list(MatchListKind::files, "x", "", 0, 0);
    // With no entry yet, the 1 ms wait times out and returns false.
    EXPECT_FALSE(list.wait_for_entries(0, std::chrono::milliseconds(1)));
    // Without a wake-up from the adding thread the wait would last an hour.
    std::thread adder([&list] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        list.add_line(3, "x", {{0, 1}});
    });
    // Returns true as soon as add_line wakes it, long before the hour.
    EXPECT_TRUE(list.wait_for_entries(0, std::chrono::hours(1)));
    adder.join();
    // The entry at index 1 is not there yet.
    EXPECT_FALSE(list.wait_for_entries(1, std::chrono::milliseconds(1)));
    std::thread finisher([&list] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        list.finish();
    });
    // finish wakes the waiter, which returns false because no second entry came.
    EXPECT_FALSE(list.wait_for_entries(1, std::chrono::hours(1)));
    finisher.join();
    EXPECT_EQ(list.running_title(), "Search for \"x\" (1)");
}

TEST_F(MatchListsTest, StoppingEveryWalkEndsThemAndJoinsTheirThreads) {
    // Two walks over 200 files of 100000 x's each, enough for them to still be running when the
    // stop comes.
    for (int i = 0; i < 200; ++i)
        write("many/f" + std::to_string(i) + ".txt", std::string(100000, 'x') + "hit\r\n");
    std::vector<std::shared_ptr<MatchList>> lists;
    for (int k = 0; k < 2; ++k) {
        lists.push_back(std::make_shared<MatchList>(MatchListKind::files, "hit", "", 0, 0));
        FindInFilesRequest r;
        r.directories = root.string();
        r.file_types = "*";
        r.subdirectories = true;
        r.search.bytes = "hit";
        start_find_in_files(lists.back(), r);
    }
    // Right after stop_find_in_files returns, both lists are finished, without wait_finished, and
    // both carry the stop request.
    stop_find_in_files();
    for (const auto& list : lists) {
        EXPECT_TRUE(list->finished());
        EXPECT_TRUE(list->stop_requested());
    }
}

TEST_F(MatchListsTest, AStoppedWalkEndsWithTheEntriesFoundSoFar) {
    for (int i = 0; i < 20; ++i)
        write("s/f" + std::to_string(i) + ".txt", "hit\r\n");
    auto list = std::make_shared<MatchList>(MatchListKind::files, "hit", "", 0, 0);
    // A stop asked for before the start ends the walk with no entries.
    list->request_stop();
    FindInFilesRequest r;
    r.directories = root.string();
    r.file_types = "*";
    r.subdirectories = true;
    r.search.bytes = "hit";
    start_find_in_files(list, r);
    list->wait_finished();
    EXPECT_EQ(list->size(), 0u);
}

TEST_F(MatchListsTest, SavedListsKeepTheStoredBytesAndAFailureIsReported) {
    MatchList list(MatchListKind::list_all, "x", "f", 1, 120);
    list.add_line(7, "a\tx\\y", {{2, 1}});
    list.add_line(110, "x", {{0, 1}});
    std::vector<search::HitRange> hits;
    // The shown text pads the line number to three places as "  7: " and shows the TAB as a blank.
    // The hit at offset 2 moves by the 5-character prefix to 7.
    EXPECT_EQ(list.shown_text(0, &hits), "  7: a x\\y");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].offset, 7);
    const std::string path = (root / "saved.txt").string();
    // 0 reports success. The file keeps the TAB and the backslash as stored, with the given LF as
    // the line end.
    EXPECT_EQ(write_match_list(list, path, true, "\n"), 0);
    EXPECT_EQ(::ko::testing::read_file(path), "  7: a\tx\\y\n110: x\n");
    // A path in a directory that does not exist gives ENOENT.
    EXPECT_EQ(write_match_list(list, (root / "missing" / "saved.txt").string(), false, "\n"),
              ENOENT);
}

} // namespace
} // namespace ko::engine
