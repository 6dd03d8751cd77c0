#include "files/text_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/charset_tables.hpp"
#include "storage/item_list.hpp"

namespace ko::files {
namespace {

constexpr int kCR = '\r';
constexpr int kLF = '\n';
constexpr int kTAB = '\t';
constexpr int kESC = 0x1B;
constexpr int kCtrlZ = 0x1A;
constexpr int kEndOfSource = 256; // fed through the steps to resolve a pending CR or LF

std::int64_t read_retrying(const ReadSource& source, void* buffer, std::size_t size) {
    if (source.device != nullptr) return ko::platform::dev_read(*source.device, buffer, size);
    for (;;) {
        ssize_t got = ::read(source.fd, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Refills reader.buffer from the source; returns the bytes now in it, 0 at the end of the
// source, −1 on a read error.
int refill(ReaderState& r, ReadSource& source, const ReadWriteSettings& settings,
           TextFlags& flags) {
    r.pos = 0;
    r.fill = 0;
    if (r.source_done) return 0;
    if (source.from_memory) {
        const std::size_t n = std::min(ReaderState::kBufferSize, source.remaining);
        if (n > 0) std::memcpy(r.buffer.data(), source.memory, n);
        source.memory += n;
        source.remaining -= n;
        r.unit = 1;
        r.buffer_offset = r.next_offset;
        r.next_offset += static_cast<std::int64_t>(n);
        r.fill = n;
        if (n == 0) r.source_done = true;
        return static_cast<int>(n);
    }
    for (;;) {
        std::int64_t got = read_retrying(source, r.raw.data(), r.raw.size());
        if (got < 0) {
            r.error = errno;
            return -1;
        }
        const bool at_start = r.raw_total == 0;
        r.raw_total += got;
        if (got == 0) {
            r.source_done = true;
            if (r.dangling >= 0) {
                // A UTF-16 file of odd length: the lone last byte is kept as a character whose
                // high byte is missing, and the save will warn that it cannot come back exactly.
                r.buffer[0] = static_cast<unsigned char>(r.dangling);
                r.dangling = -1;
                r.fill = 1;
                r.unit = 1;
                r.buffer_offset = r.next_offset;
                r.next_offset += 1;
                flags.all_ansi = false;
                return 1;
            }
            return 0;
        }
        std::size_t start = 0;
        if (at_start && got >= 2 && r.raw[0] == 0xFF && r.raw[1] == 0xFE) {
            if (!settings.binary_mode) flags.unicode_file = true;
            if (flags.unicode_file) {
                start = 2;
                r.next_offset += 2;
            }
        }
        const std::size_t length = static_cast<std::size_t>(got);
        if (!flags.unicode_file) {
            r.fill = length - start;
            std::memcpy(r.buffer.data(), r.raw.data() + start, r.fill);
            r.unit = 1;
        } else {
            // Narrow every pair to its low byte; an odd byte waits for the next read, so short
            // reads cannot shift the pairs.
            r.unit = 2;
            std::size_t i = start;
            if (r.dangling >= 0 && i < length) {
                r.buffer[r.fill++] = static_cast<unsigned char>(r.dangling);
                if (r.raw[i] != 0) flags.all_ansi = false;
                r.dangling = -1;
                ++i;
            }
            for (; i + 1 < length; i += 2) {
                r.buffer[r.fill++] = r.raw[i];
                if (r.raw[i + 1] != 0) flags.all_ansi = false;
            }
            if (i < length) r.dangling = r.raw[i];
        }
        r.buffer_offset = r.next_offset;
        r.next_offset += static_cast<std::int64_t>(r.fill) * r.unit;
        if (r.fill > 0) return static_cast<int>(r.fill);
    }
}

bool is_blank(unsigned char byte, bool keep_tabs) {
    return byte == ' ' || (keep_tabs && byte == kTAB);
}

void trim_blanks(std::string& line, bool keep_tabs) {
    std::size_t end = line.size();
    while (end > 0 && is_blank(static_cast<unsigned char>(line[end - 1]), keep_tabs))
        --end;
    line.resize(end);
}

} // namespace

void reset_reader(ReaderState& reader, const ReadWriteSettings& settings) {
    const std::int64_t limit = reader.search_limit;
    reader = ReaderState{};
    reader.search_limit = limit;
    reader.any_translation = any_eol_translation(settings);
}

int read_piece(ReaderState& r, ReadSource& source, const ReadWriteSettings& s, TextFlags& flags,
               char* out, std::size_t size) {
    if (out == nullptr || size < 3) {
        reset_reader(r, s);
        return 0;
    }
    const auto& tr = s.eol_translations;
    const bool dos_mode = s.eol_string.empty() || s.eol_string[0] == '\r';
    const std::size_t room = size - 1;
    std::size_t n = 0;
    bool line_end = false;

    for (;;) {
        while (r.fill_owed > 0 && n < room) {
            out[n++] = static_cast<char>(r.fill_byte);
            --r.fill_owed;
            ++r.column;
        }
        if (r.fill_owed > 0 || n + 2 > room) break; // full; an ESC pair needs two bytes

        // Printable bytes with nothing pending are stored as they are, a run at a time.
        if (r.pushed < 0 && r.pending == ReaderState::Pending::None && r.search_limit < 0 &&
            r.pos < r.fill) {
            const unsigned char* run = r.buffer.data() + r.pos;
            const std::size_t available = std::min(r.fill - r.pos, room - n);
            std::size_t k = 0;
            while (k < available && run[k] >= 0x20)
                ++k;
            if (k > 0) {
                std::memcpy(out + n, run, k);
                n += k;
                r.pos += k;
                r.column += static_cast<std::int64_t>(k);
                flags.line_end_seen = false;
                continue;
            }
        }

        int ch = kEndOfSource; // every path below sets it; the compiler cannot tell
        std::int64_t offset = -1;
        bool last_in_buffer = false;
        if (r.pushed >= 0) {
            ch = r.pushed;
            offset = r.pushed_offset;
            last_in_buffer = r.pushed_last_in_buffer;
            r.pushed = -1;
        } else {
            if (r.pos == r.fill) {
                int got = refill(r, source, s, flags);
                if (got < 0) return -1;
                if (got == 0) {
                    if (r.pending == ReaderState::Pending::None) break;
                    ch = kEndOfSource;
                }
            }
            if (r.pos < r.fill) {
                offset = r.buffer_offset + static_cast<std::int64_t>(r.pos) * r.unit;
                ch = r.buffer[r.pos++];
                last_in_buffer = r.pos == r.fill;
            }
        }
        if (ch == kEndOfSource && r.pending == ReaderState::Pending::None) break;
        bool found_now = false;
        if (offset >= 0 && !r.found && r.search_limit >= 0 && offset >= r.search_limit) {
            r.found = found_now = true;
            r.found_line = r.line;
            r.found_column = r.column;
        }
        // A byte pushed back is taken again after the byte it yields to, and counted then.
        auto push_back = [&](int byte) {
            r.pushed = byte;
            r.pushed_offset = byte == kEndOfSource ? -1 : offset;
            r.pushed_last_in_buffer = last_in_buffer;
            if (found_now) r.found = false;
        };

        bool translated = false;
        bool from_held_cr = false;
        bool owe_lf = false;
        // CR LF pairs under the CRLF translations.
        if (r.any_translation && r.pending == ReaderState::Pending::CrHeld && ch == kLF) {
            if (tr[CRLF2CR]) {
                ch = kCR;
                r.pending = ReaderState::Pending::None;
                translated = true;
            } else if (tr[CRLF2LF]) {
                ch = kLF;
                r.pending = ReaderState::Pending::None;
                translated = true;
            } else if (tr[CRLF2NUL]) {
                r.pending = ReaderState::Pending::None;
                continue;
            }
        }
        if (dos_mode && ch == kLF && !translated && r.pending == ReaderState::Pending::CrHeld) {
            r.pending = ReaderState::Pending::None;
            line_end = true;
        } else if (r.pending == ReaderState::Pending::LfOwed) {
            push_back(ch);
            r.pending = ReaderState::Pending::None;
            ch = kLF;
            translated = true;
        } else if (r.pending == ReaderState::Pending::CrHeld) {
            push_back(ch);
            r.pending = ReaderState::Pending::None;
            ch = kCR;
            from_held_cr = true;
            if (r.any_translation) {
                if (tr[CR2LF]) {
                    ch = kLF;
                    translated = true;
                } else if (tr[CR2CRLF]) {
                    owe_lf = true;
                    translated = true;
                } else if (tr[CR2NUL]) {
                    continue;
                }
            }
        }
        if (!line_end) {
            if (ch == kCR && !translated && !from_held_cr) {
                r.pending = ReaderState::Pending::CrHeld;
                continue;
            }
            if (ch == kLF && !translated && r.any_translation) {
                if (tr[LF2CR]) {
                    ch = kCR;
                    translated = true;
                } else if (tr[LF2CRLF]) {
                    ch = kCR;
                    owe_lf = true;
                    translated = true;
                } else if (tr[LF2NUL]) {
                    continue;
                }
            }
            if (owe_lf) {
                if (dos_mode)
                    line_end = true; // the CR ends the line; the owed LF is forgotten
                else
                    r.pending = ReaderState::Pending::LfOwed;
            } else if (!dos_mode && ch == kLF) {
                line_end = true;
            }
        }
        if (line_end) {
            flags.line_end_seen = true;
            r.column = 1;
            ++r.line;
            break;
        }
        // A Ctrl-Z that is the last byte of the file is the old end-of-file mark: drop it.
        // Looking ahead refills the buffer, which keeps the byte order without seeking back.
        if (ch == kCtrlZ && !source.from_memory && !s.binary_mode && last_in_buffer &&
            r.pos == r.fill) {
            int got = refill(r, source, s, flags);
            if (got < 0) return -1;
            if (got == 0) continue;
        }
        const unsigned char byte = static_cast<unsigned char>(ch);
        if (byte == kTAB && s.interpret_tabs) {
            const int spacing = effective_tab_spacing(s);
            r.fill_owed = spacing - (r.column - 1) % spacing;
            r.fill_byte = s.keep_tabs ? kTAB : ' ';
            r.tabs_converted = true;
            flags.line_end_seen = false;
            continue;
        }
        if (byte < 0x20 && byte != kTAB) {
            if (s.delete_escapes) continue;
            if (s.escape_display == 1) {
                out[n++] = static_cast<char>(kESC);
                out[n++] = static_cast<char>(byte + 0x40);
                ++r.column;
                flags.line_end_seen = false;
                continue;
            }
        }
        out[n++] = static_cast<char>(byte);
        ++r.column;
        flags.line_end_seen = false;
    }

    if (n > 0) {
        if (s.ansi_to_oem) ansi_to_oem_bytes(out, n);
        if (s.oem_to_ansi || s.oem_file) oem_to_ansi_bytes(out, n);
    }
    if (n == 0 && !line_end) return 0;
    return static_cast<int>(n) + 1;
}

LoadResult load_text(TextLines& lines, ReadSource& source, const ReadWriteSettings& s,
                     TextFlags& flags, const LoadRequest& request) {
    LoadResult result;
    const std::int32_t count = lines.count();
    const bool appending = request.line > count || request.line < 1;
    const std::int32_t target = appending ? count + 1 : request.line;
    const std::int32_t column = appending ? 1 : std::max(request.column, 1);

    // Split the target line: the head stays in front of the text, the tail (without its
    // trailing blanks) goes behind it.
    std::string original;
    std::string current;
    std::string tail;
    if (!appending) {
        original.assign(lines.line(target));
        const std::size_t cut = static_cast<std::size_t>(column - 1);
        if (original.size() > cut) {
            tail = original.substr(cut);
            trim_blanks(tail, s.keep_tabs);
            current = original.substr(0, cut);
        } else {
            current = original;
            current.resize(cut, ' ');
        }
    }
    const std::size_t limit =
        request.last_column > 0 ? static_cast<std::size_t>(request.last_column) : 0;

    std::int32_t line_no = target;
    std::int32_t inserted = 0; // lines inserted so far, target included when appending
    // Inside a text the new lines are collected and inserted in one go, so the lines behind
    // them move once and not once per line.
    const bool collect = !appending && target < count;
    std::vector<std::string> collected;
    auto commit = [&](std::int32_t number, std::string& bytes) {
        if (number == target && !appending) {
            lines.replace_line(number, bytes);
        } else if (collect) {
            collected.push_back(std::move(bytes));
        } else {
            lines.insert_line(number, bytes);
            ++inserted;
        }
    };
    auto restore = [&] {
        const std::int32_t first_inserted = appending ? target : target + 1;
        if (inserted > 0) lines.delete_lines(first_inserted, inserted);
        if (!appending) lines.replace_line(target, original);
    };

    ReaderState reader;
    reader.search_limit = request.search_limit;
    reset_reader(reader, s);
    reader.line = target;
    std::array<char, 512> piece{};
    bool ended_line = false;
    bool first_call = true;
    bool line_cut = false;
    int got;
    while ((got = read_piece(reader, source, s, flags, piece.data(), piece.size())) > 0) {
        first_call = false;
        if (ended_line) {
            commit(line_no, current);
            ++line_no;
            current.clear();
            line_cut = false;
            ended_line = false;
        }
        std::size_t n = static_cast<std::size_t>(got - 1);
        if (limit > 0 && current.size() + n > limit) {
            n = current.size() < limit ? limit - current.size() : 0;
            if (!line_cut) ++result.lines_cut;
            line_cut = true;
        }
        current.append(piece.data(), n);
        if (current.size() > ko::storage::kMaxLineLength || line_no >= ko::storage::kMaxRecords) {
            reader.error = EFBIG;
            got = -1;
            break;
        }
        if (flags.line_end_seen) {
            if (s.trim_trailing) trim_blanks(current, s.keep_tabs);
            ended_line = true;
        }
    }
    if (got < 0) {
        restore();
        result.error = reader.error ? reader.error : EIO;
        return result;
    }
    if (first_call) {
        flags.line_end_seen = false;
        result.source_empty = true;
    }
    if (ended_line && request.from_clipboard) {
        commit(line_no, current);
        ++line_no;
        current.clear();
    }
    const std::int64_t end_column = static_cast<std::int64_t>(current.size()) + 1;
    current += tail;
    commit(line_no, current);
    lines.insert_lines(target + 1, collected);

    result.first_line = target;
    result.last_line = line_no;
    result.first_line_inserted = appending;
    result.block_begin = {target, column, 0};
    result.block_end = {
        line_no, static_cast<std::int32_t>(std::min<std::int64_t>(end_column, INT32_MAX)), 0};
    result.tabs_converted = reader.tabs_converted;
    if (reader.found) {
        result.found = true;
        std::int64_t found_column = reader.found_column;
        if (reader.found_line == target) found_column += column - 1;
        result.found_position = {
            reader.found_line,
            static_cast<std::int32_t>(std::min<std::int64_t>(found_column, INT32_MAX)), 0};
    }
    return result;
}

} // namespace ko::files
