/*
 * Shows a second, read-only file beside the hex part and finds where the two differ.
 * refresh_compare reads the second file's bytes at the part's offset plus `compare.shift` into
 * `compare.part`, keeping in [begin, end) the positions it holds, and caches the offset in
 * `read_at`. differs compares one position of both parts; the count and the marked views are built
 * on it. Searches hand compared_pair and a poll callback to next_difference, previous_difference
 * or realign. A new shift must reset `read_at` so that the next refresh reads again.
 */
#include "hex/hex_compare.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "files/file_messages.hpp"
#include "hex/byte_compare.hpp"
#include "hex/device_byte_io.hpp"
#include "hex/hex_edits.hpp"
#include "hex/search_progress.hpp"
#include "platform/device_names.hpp"

namespace ko::hex {

namespace {

constexpr const char* kNoCompareMessage = "First open a file to compare with !";
constexpr const char* kNoMoreDifferences = "No more differences";
constexpr const char* kCompareStopped = "Compare stopped";
constexpr const char* kNoRealign = "The files do not agree again within 64 KiB";

// The second file's offset of byte `n` of the shown part.
std::int64_t second_offset(const HexEditor& hex, int n) {
    // Negative when the shift puts this byte before the second file's start.
    return std::int64_t(hex.part_offset) + hex.compare.shift + n;
}

bool second_has(const HexCompare& c, int n) {
    return n >= c.begin && n < c.end;
}

// A position that only one file holds differs; a position past both parts' ends does not.
bool differs(const HexEditor& hex, int n) {
    const bool first = n < hex.valid;
    const bool second = second_has(hex.compare, n);
    if (first != second) return true;
    return first && hex.part[std::size_t(n)] != hex.compare.part[std::size_t(n)];
}

// Marks the cells of byte `n` (its two hex digits and its character) in `view`.
void mark_byte(HexView& view, int n, int group) {
    const int row = n / kRowBytes;
    const int column = n % kRowBytes;
    auto& line = view.lines[std::size_t(kHexFirstByteLine + row)];
    // Each byte has two hex cells from hex_digit_column and one cell in the character column.
    const int x = hex_digit_column(column, group);
    line[std::size_t(x)].attribute |= kHexCellDiffers;
    line[std::size_t(x + 1)].attribute |= kHexCellDiffers;
    line[std::size_t(kAsciiColumn + column)].attribute |= kHexCellDiffers;
}

// Used for the positions before the second file's start, so they show as spaces rather than zero
// bytes.
void blank_byte(HexView& view, int n, int group) {
    const int row = n / kRowBytes;
    const int column = n % kRowBytes;
    auto& line = view.lines[std::size_t(kHexFirstByteLine + row)];
    const int x = hex_digit_column(column, group);
    line[std::size_t(x)].byte = ' ';
    line[std::size_t(x + 1)].byte = ' ';
    line[std::size_t(kAsciiColumn + column)].byte = ' ';
}

int shown_group(const HexEditor& hex) {
    // Only 2, 4 and 8 are honoured as group sizes; anything else is laid out as single bytes.
    return (hex.group_size == 2 || hex.group_size == 4 || hex.group_size == 8) ? hex.group_size : 1;
}

ComparedPair compared_pair(HexEditor& hex) {
    ComparedPair pair;
    pair.first = hex_byte_source(hex);
    pair.second = device_byte_source(hex.compare.handle);
    // The first size includes held edits. The second file's length is taken again on each search
    // and stored, since that file may have changed.
    pair.first_size = std::int64_t(held_size(hex));
    hex.compare.size = std::int64_t(platform::file_length(hex.compare.handle));
    pair.second_size = hex.compare.size;
    pair.shift = hex.compare.shift;
    return pair;
}

bool compare_required(HexEditor& hex) {
    if (hex.compare.open) return true;
    hex.ui->message(kNoCompareMessage);
    hex.ui->beep();
    return false;
}

// The cursor on `offset`, or on the last byte it can reach when the offset lies past this
// file's end (the second file is longer there).
void show_first_offset(HexEditor& hex, std::uint64_t offset) {
    // Example: a 100-byte file and offset 150 put the cursor on byte 99. With the size unknown or
    // zero, the offset is used as it is.
    if (hex.size_known && hex.file_size > 0) offset = std::min(offset, hex.file_size - 1);
    goto_position(hex, offset / kPartSize, static_cast<int>(offset % kPartSize));
    clamp_cursor(hex);
}

} // namespace

bool compare_open(HexEditor& hex, const std::string& name) {
    compare_close(hex);
    struct stat st {};
    // Device names skip stat; only the open below decides for them.
    if (!platform::is_device_name(name)) {
        if (::stat(name.c_str(), &st) != 0) {
            hex.ui->message(files::open_error_message(name, errno));
            hex.ui->beep();
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            hex.ui->message(files::open_error_message(name, EISDIR));
            hex.ui->beep();
            return false;
        }
        // A pipe has no bytes to go back to, and opening a FIFO would wait.
        if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
            hex.ui->message("File \"" + name + "\": " + std::string(files::kNotRegularFile));
            hex.ui->beep();
            return false;
        }
    }
    platform::DevHandle handle = platform::dev_open(name.c_str(), O_RDONLY);
    if (!platform::is_open(handle)) {
        // An open that fails without errno is reported as EIO.
        hex.ui->message(files::open_error_message(name, errno != 0 ? errno : EIO));
        hex.ui->beep();
        return false;
    }
    HexCompare& c = hex.compare;
    // The whole state is reset, including the shift and `read_at`, so no part of an earlier
    // compare carries over.
    c = HexCompare{};
    c.open = true;
    c.handle = handle;
    c.name = name;
    c.size = std::int64_t(platform::file_length(c.handle));
    return true;
}

void compare_close(HexEditor& hex) {
    if (!hex.compare.open) return;
    // Read-only: a failed close loses nothing.
    (void)platform::dev_close(hex.compare.handle);
    // Also clears the shift, so a later compare starts aligned.
    hex.compare = HexCompare{};
}

void refresh_compare(HexEditor& hex) {
    HexCompare& c = hex.compare;
    if (!c.open) return;
    const std::int64_t at = second_offset(hex, 0);
    // Nothing is read while the part's second-file offset is unchanged; realign sets −1 to force a
    // read.
    if (c.read_at == at) return;
    c.read_at = at;
    // Zeroing keeps stale bytes from an earlier offset out of the part.
    c.part.fill(0);
    // Positions before the second file's start are skipped. Example: at −5 gives begin 5; at 0 or
    // more gives 0; at −kPartSize or less gives kPartSize, so nothing is read.
    c.begin = int(std::clamp<std::int64_t>(-at, 0, kPartSize));
    c.end = c.begin;
    const ByteSource source = device_byte_source(c.handle);
    while (c.end < kPartSize) {
        const std::int64_t n =
            source.read(at + c.end, c.part.data() + c.end, std::size_t(kPartSize - c.end));
        // A failed read shows the bytes as missing: they differ, and the view says so.
        if (n <= 0) break;
        c.end += int(n);
    }
}

int compare_differing(const HexEditor& hex) {
    if (!hex.compare.open) return 0;
    int count = 0;
    // Counts over the whole part, including positions past this file's valid bytes where the
    // second file still has bytes.
    for (int n = 0; n < kPartSize; ++n)
        if (differs(hex, n)) ++count;
    return count;
}

CompareViews render_compare_views(HexEditor& hex) {
    refresh_compare(hex);
    CompareViews views;
    views.first = render_hex_view(hex);
    const HexCompare& c = hex.compare;
    // A scratch editor carrying the second file's bytes lets render_hex_view draw them. The cursor
    // fields are copied so both views show the cursor on the same cell.
    HexEditor other;
    other.part = c.part;
    other.valid = c.end;
    // A negative read offset is shown as offset 0.
    other.part_offset = std::uint64_t(std::max<std::int64_t>(c.read_at, 0));
    other.group_size = hex.group_size;
    other.show_high_chars = hex.show_high_chars;
    other.row = hex.row;
    other.col = hex.col;
    other.digit = hex.digit;
    other.hex_field = hex.hex_field;
    views.second = render_hex_view(other);
    // The second file's name where the first view has its rule.
    auto& title = views.second.lines[1];
    const std::string text = "Compared with: " + c.name;
    // The title overwrites the line's cells from the left and is cut at the line's width.
    for (std::size_t i = 0; i < text.size() && i < title.size(); ++i)
        title[i].byte = static_cast<std::uint8_t>(text[i]);
    const int group = shown_group(hex);
    for (int n = 0; n < kPartSize; ++n) {
        if (n < c.begin) blank_byte(views.second, n, group);
        if (!differs(hex, n)) continue;
        // Each view is marked only where it holds the byte, so missing bytes stay unmarked on
        // their side.
        if (n < hex.valid) mark_byte(views.first, n, group);
        if (second_has(c, n)) mark_byte(views.second, n, group);
    }
    return views;
}

std::string compare_status(const HexEditor& hex) {
    if (!hex.compare.open) return {};
    // The count first: a long name is cut at the line's end, not the count.
    const std::string& name = hex.compare.name;
    const std::size_t slash = name.find_last_of('/');
    // Only the name after the last '/' is shown.
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::int64_t at = second_offset(hex, cursor_byte(hex));
    // A "-" stands for a cursor byte that lies before the second file's start.
    char offset[64] = "-";
    if (at >= 0)
        std::snprintf(offset, sizeof offset, "%" PRId64 "(%" PRIX64 ")", at, std::uint64_t(at));
    return " | differing: " + std::to_string(compare_differing(hex)) + " | " + leaf + " " + offset;
}

void hex_compare_command(HexEditor& hex) {
    // The command toggles: with a compare open, it closes it without asking.
    if (hex.compare.open) {
        compare_close(hex);
        hex.ui->redraw();
        hex_status(hex, nullptr);
        return;
    }
    std::string name;
    if (!hex.ui->ask_file_name("File to compare with", name) || name.empty()) return;
    if (!compare_open(hex, name)) return;
    hex.ui->redraw();
    hex_status(hex, nullptr);
}

// A search of the compare that found nothing: why, said with a beep.
static void report_not_found(HexEditor& hex, CompareOutcome outcome, const std::string& message,
                             const char* none) {
    // Only a search that ran to the end without finding anything shows the `none` text.
    if (outcome == CompareOutcome::interrupted)
        hex.ui->message(kCompareStopped);
    else if (outcome == CompareOutcome::read_failed)
        hex.ui->message(message);
    else
        hex.ui->message(none);
    hex.ui->beep();
}

void hex_goto_difference(HexEditor& hex, bool forward) {
    if (!compare_required(hex)) return;
    const std::string running = "Comparing ...";
    hex.ui->message(running);
    SearchProgress progress([&hex] { return hex.ui->interrupt_requested(); },
                            [&hex](const std::string& text) { hex.ui->message(text); }, running,
                            hex.size_known ? hex.file_size : 0);
    const SearchPoll poll = [&progress](std::int64_t reached) { return progress(reached); };
    const ComparedPair pair = compared_pair(hex);
    const auto at = std::int64_t(cursor_offset(hex));
    // Forward starts one byte past the cursor, so the byte under the cursor is not found again.
    const CompareResult got =
        forward ? next_difference(pair, at + 1, poll) : previous_difference(pair, at, poll);
    if (got.outcome == CompareOutcome::found) {
        show_first_offset(hex, std::uint64_t(got.offset));
        hex_status(hex, nullptr);
        return;
    }
    report_not_found(hex, got.outcome, got.message, kNoMoreDifferences);
}

void hex_realign(HexEditor& hex) {
    if (!compare_required(hex)) return;
    const ComparedPair pair = compared_pair(hex);
    // Only the interrupt request decides whether the realign goes on; the reached offset is
    // ignored.
    const SearchPoll poll = [&hex](std::int64_t) { return !hex.ui->interrupt_requested(); };
    const RealignResult got = realign(pair, std::int64_t(cursor_offset(hex)), poll);
    if (got.outcome == CompareOutcome::found) {
        hex.compare.shift = got.shift;
        // The shift changed, so the cached second part is stale and must be read again.
        hex.compare.read_at = -1;
        show_first_offset(hex, std::uint64_t(got.first_offset));
        hex.ui->redraw();
        hex_status(hex, nullptr);
        return;
    }
    report_not_found(hex, got.outcome, got.message, kNoRealign);
}

} // namespace ko::hex
