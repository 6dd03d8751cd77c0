#include "files/text_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "files/charset_conversion.hpp"
#include "files/charset_tables.hpp"
#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::files {
namespace {

constexpr unsigned char kTAB = '\t';
constexpr unsigned char kESC = 0x1B;
constexpr std::size_t kChunk = 65536;

bool is_blank(unsigned char byte, bool keep_tabs) {
    return byte == ' ' || (keep_tabs && byte == kTAB);
}

// The first TAB (or ESC, when escapes are shown) at or behind `from`, else the size.
std::size_t next_special(std::string_view part, std::size_t from, bool escapes) {
    const char* begin = part.data() + from;
    const std::size_t length = part.size() - from;
    const void* tab = std::memchr(begin, '\t', length);
    std::size_t end =
        tab ? static_cast<std::size_t>(static_cast<const char*>(tab) - begin) : length;
    if (escapes) {
        const void* esc = std::memchr(begin, 0x1B, end);
        if (esc) end = static_cast<std::size_t>(static_cast<const char*>(esc) - begin);
    }
    return from + end;
}

// Eight bytes at a time: the check runs over every line of a UTF-8 text.
bool has_high_byte(const char* run, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, run + i, 8);
        if (word & 0x8080808080808080ULL) return true;
    }
    for (; i < length; ++i)
        if (static_cast<unsigned char>(run[i]) >= 0x80) return true;
    return false;
}

// Whether `run` holds a TAB and whether it holds a byte from 80h up, in one pass of eight
// bytes a step: the check runs over every line of a UTF-8 text.
struct RunKinds {
    bool tab = false;
    bool high = false;
};
RunKinds run_kinds(const char* run, std::size_t length) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t tabs = 0;
    std::uint64_t highs = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, run + i, 8);
        highs |= word;
        // A zero byte of word ^ TABs is a TAB; the test can flag a byte behind a true zero,
        // never a line without one.
        const std::uint64_t x = word ^ (kOnes * kTAB);
        tabs |= (x - kOnes) & ~x;
    }
    RunKinds kinds{(tabs & kHighs) != 0, (highs & kHighs) != 0};
    for (; i < length; ++i) {
        const auto b = static_cast<unsigned char>(run[i]);
        kinds.tab = kinds.tab || b == kTAB;
        kinds.high = kinds.high || b >= 0x80;
    }
    return kinds;
}

// Collects the output in a fixed buffer handed to the sink in chunks of 64 KiB (fewer
// system calls: a save of a large text is then bound by the copying, as cp is); it
// allocates nothing, so the emergency save can use it too.
class Output {
  public:
    Output(ByteSink& sink, const ReadWriteSettings& settings, const WriteOptions& options)
        : m_sink(sink), m_oem(settings.oem_file && options.target == TargetKind::File),
          m_utf16(options.utf16 && options.target == TargetKind::File),
          m_utf8(options.utf8 && !options.utf8_text && !options.utf16 &&
                 options.target == TargetKind::File),
          m_units(m_utf16 && options.utf8_text), m_big_endian(options.utf16_big_endian) {}
    void byte(unsigned char b) {
        if (m_units) {
            utf8_byte(b);
            return;
        }
        if (m_oem) b = kAnsiToOem[b];
        if (m_utf8 && b >= 0x80) {
            // Every byte has its character (the unassigned five stand for themselves), so
            // the UTF-8 read narrows each of them back to the same byte.
            const char32_t ch = ko::platform::cp1252_code_point(b);
            if (ch < 0x800) {
                m_buffer[m_fill++] = static_cast<char>(0xC0 | (ch >> 6));
            } else {
                m_buffer[m_fill++] = static_cast<char>(0xE0 | (ch >> 12));
                m_buffer[m_fill++] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            }
            m_buffer[m_fill++] = static_cast<char>(0x80 | (ch & 0x3F));
            if (m_fill >= kChunk) flush();
            return;
        }
        m_buffer[m_fill++] = static_cast<char>(b);
        if (m_utf16) m_buffer[m_fill++] = '\0';
        if (m_fill >= kChunk) flush();
    }
    // A run of bytes: copied as a whole, or translated in one loop without a call per byte.
    void bytes(const char* run, std::size_t length) {
        if (m_units) {
            for (std::size_t i = 0; i < length; ++i)
                utf8_byte(static_cast<unsigned char>(run[i]));
            return;
        }
        if (m_utf8 && has_high_byte(run, length)) {
            // Characters from 80h up become their UTF-8 sequences.
            for (std::size_t i = 0; i < length; ++i)
                byte(static_cast<unsigned char>(run[i]));
            return;
        }
        if (m_oem || m_utf16) {
            const auto* from = reinterpret_cast<const unsigned char*>(run);
            for (std::size_t i = 0; i < length; ++i) {
                const unsigned char b = m_oem ? kAnsiToOem[from[i]] : from[i];
                m_buffer[m_fill++] = static_cast<char>(b);
                if (m_utf16) m_buffer[m_fill++] = '\0';
                if (m_fill >= kChunk) flush();
            }
            return;
        }
        while (length > 0) {
            const std::size_t n = std::min(length, kChunk - m_fill);
            std::memcpy(m_buffer.data() + m_fill, run, n);
            m_fill += n;
            run += n;
            length -= n;
            if (m_fill >= kChunk) flush();
        }
    }
    // Bytes go out as they are: no code page, no UTF-16, no UTF-8 sequences to make.
    bool plain() const { return !m_oem && !m_utf16 && !m_utf8; }
    bool units() const { return m_units; }
    // Bytes below 80h go out as they are.
    bool ascii_plain() const { return !m_oem && !m_utf16; }
    // Room for `length` bytes written directly at the returned place (at most kChunk);
    // commit() takes them.
    char* room(std::size_t length) {
        if (m_fill + length > kChunk) flush();
        return m_buffer.data() + m_fill;
    }
    void commit(const char* end) { m_fill = static_cast<std::size_t>(end - m_buffer.data()); }
    void raw(unsigned char b) {
        m_buffer[m_fill++] = static_cast<char>(b);
        if (m_fill >= kChunk) flush();
    }
    bool flush() {
        if (m_fill > 0 && m_ok) {
            m_ok = m_sink.put(m_buffer.data(), m_fill);
            m_written += static_cast<std::int64_t>(m_fill);
        }
        m_fill = 0;
        return m_ok;
    }
    bool ok() const { return m_ok; }
    std::int64_t position() const { return m_written + static_cast<std::int64_t>(m_fill); }

  private:
    void unit(char16_t u) {
        m_buffer[m_fill++] = static_cast<char>(m_big_endian ? u >> 8 : u & 0xFF);
        m_buffer[m_fill++] = static_cast<char>(m_big_endian ? u & 0xFF : u >> 8);
        if (m_fill >= kChunk) flush();
    }
    void utf8_byte(unsigned char b) {
        m_units_out.feed(b, [this](char16_t u) { unit(u); });
    }

    ByteSink& m_sink;
    bool m_oem;
    bool m_utf16;
    bool m_utf8;
    bool m_units;      // UTF-8 lines written as UTF-16 units
    bool m_big_endian; // with m_units
    ko::platform::Utf8ToUnits m_units_out;
    bool m_ok = true;
    std::int64_t m_written = 0;
    std::array<char, kChunk + 4> m_buffer; // filled up to m_fill; never more than kChunk + 2
    std::size_t m_fill = 0;
};

} // namespace

WriteRange whole_text() {
    return WriteRange{};
}

WriteOptions whole_text_options(const TextFlags& flags) {
    WriteOptions options;
    options.final_line_end = flags.line_end_seen;
    options.utf16 = flags.unicode_file;
    options.utf8 = flags.utf8_file && !flags.utf8_text;
    options.utf8_bom = flags.utf8_bom;
    options.utf8_text = flags.utf8_text;
    options.utf16_big_endian = flags.utf16_big_endian;
    options.line_ends = flags.line_ends;
    options.binary = flags.binary_file;
    if (flags.utf8_text && !flags.unicode_file) options.charset = flags.charset;
    return options;
}

namespace {

// Writes the bytes of one line's part token by token: a run of ordinary bytes in one copy, a
// TAB (collapsed with the blanks up to its tab stop when tabs are kept), an ESC pair decoded.
class PartWriter {
  public:
    PartWriter(Output& out, const ReadWriteSettings& s, bool printer, bool by_display)
        : m_out(out), m_keep_tabs(s.keep_tabs && !printer), m_printer(printer),
          m_by_display(by_display), m_escapes(s.escape_display == 1),
          m_spacing(effective_tab_spacing(s)),
          m_spacing_mask((m_spacing & (m_spacing - 1)) == 0 ? m_spacing - 1 : -1) {}

    // Writes a whole part and `eol` straight into the output buffer when nothing but the
    // TAB bytes needs a look (no escapes, no translation, not the printer): one memchr and
    // one copy per run, and each byte counts as one column. A save of a large text is then
    // bound by the copying. False: nothing was written, the caller takes the token walk.
    bool write_plain(std::string_view part, std::string_view eol) {
        if (m_escapes || m_printer || !m_out.ascii_plain()) return false;
        // Characters beyond ASCII take other than one column each: their TABs need the walk.
        const RunKinds kinds = run_kinds(part.data(), part.size());
        if (m_by_display && kinds.tab && kinds.high) return false;
        if (!m_out.plain() && kinds.high) return false;
        // A kept tab run and a TAB each give one byte: the output is never longer.
        const std::size_t most = part.size() + eol.size();
        if (most > kChunk) return false;
        char* to = m_out.room(most);
        const char* from = part.data();
        const std::size_t n = part.size();
        if (!kinds.tab) {
            std::memcpy(to, from, n);
            to += n;
        }
        for (std::size_t i = kinds.tab ? 0 : n; i < n;) {
            const void* tab = std::memchr(from + i, '\t', n - i);
            const std::size_t j =
                tab ? static_cast<std::size_t>(static_cast<const char*>(tab) - from) : n;
            std::memcpy(to, from + i, j - i);
            to += j - i;
            i = j < n ? j + tab_run_written(part, j, to) : n;
        }
        if (!eol.empty()) std::memcpy(to, eol.data(), eol.size());
        m_out.commit(to + eol.size());
        return true;
    }

    // Starts a line whose part begins at display column `column` (a block's first column).
    void start_line(std::int64_t column = 0) {
        m_column = column;
        m_segment.clear();
        m_segment_column = column;
    }
    // Writes the tokens of `part` that start before `stop`; returns where the next one starts.
    std::size_t write(std::string_view part, std::size_t i, std::size_t stop) {
        stop = std::min(stop, part.size());
        while (i < stop) {
            const auto b = static_cast<unsigned char>(part[i]);
            if (b == kTAB) {
                i = tab(part, i);
            } else if (b == kESC && m_escapes) {
                i = escape(part, i);
            } else {
                const std::size_t j = std::min(next_special(part, i + 1, m_escapes), stop);
                m_out.bytes(part.data() + i, j - i);
                m_column += static_cast<std::int64_t>(j - i);
                if (m_by_display) m_segment.append(part.data() + i, j - i);
                i = j;
            }
        }
        return i;
    }

  private:
    // Columns from `column` to the next tab stop.
    std::size_t to_tab_stop(std::int64_t column) const {
        const std::int64_t offset =
            m_spacing_mask >= 0 ? (column & m_spacing_mask) : column % m_spacing;
        return static_cast<std::size_t>(m_spacing - offset);
    }

    // Whether the `run` bytes from `i` on are all blanks.
    static bool blank_run(std::string_view part, std::size_t i, std::size_t run) {
        if (i + run > part.size()) return false;
        // A run read from a file is stored as TAB bytes: one compare for the usual case.
        std::size_t k = i;
        while (k < i + run && part[k] == '\t')
            ++k;
        for (; k < i + run; ++k)
            if (part[k] != ' ' && part[k] != '\t') return false;
        return true;
    }

    // The TAB at `i` (output column i) written at `to` (advanced); returns the bytes taken.
    std::size_t tab_run_written(std::string_view part, std::size_t i, char*& to) const {
        if (!m_keep_tabs) {
            *to++ = '\t';
            return 1;
        }
        const std::size_t run = to_tab_stop(static_cast<std::int64_t>(i));
        if (blank_run(part, i, run)) {
            *to++ = '\t';
            return run;
        }
        *to++ = ' ';
        return 1;
    }

    // A UTF-8 text's column: display columns of the bytes since the last TAB run, as the
    // reader counted them when it expanded the TABs.
    void settle_column() {
        if (!m_by_display) return;
        m_column =
            m_segment_column + static_cast<std::int64_t>(ko::platform::display_width(m_segment));
        m_segment.clear();
    }

    std::size_t tab(std::string_view part, std::size_t i) {
        settle_column();
        const std::size_t taken = tab_token(part, i);
        m_segment_column = m_column;
        return taken;
    }

    std::size_t tab_token(std::string_view part, std::size_t i) {
        if (!m_keep_tabs) {
            m_out.byte(m_printer ? ' ' : kTAB);
            ++m_column;
            return i + 1;
        }
        // The TAB and the blanks behind it up to the tab stop go out as one TAB.
        const std::size_t run = to_tab_stop(m_column);
        if (blank_run(part, i, run)) {
            m_out.byte(kTAB);
            m_column += static_cast<std::int64_t>(run);
            return i + run;
        }
        m_out.byte(' ');
        ++m_column;
        return i + 1;
    }

    std::size_t escape(std::string_view part, std::size_t i) {
        if (i + 1 < part.size()) {
            const auto next = static_cast<unsigned char>(part[i + 1]);
            if (next >= 0x3F && next <= 0x5F) {
                m_out.byte(next == '?' ? 0x7F : static_cast<unsigned char>(next - 0x40));
                ++m_column;
                if (m_by_display) m_segment.append(part.data() + i, 2);
                return i + 2;
            }
        }
        return i + 1; // a lone ESC is not a character of the file
    }

    Output& m_out;
    bool m_keep_tabs;
    bool m_printer;
    bool m_by_display;                 // a UTF-8 text: columns are display columns
    std::string m_segment;             // bytes since the last TAB run (m_by_display)
    std::int64_t m_segment_column = 0; // output column where m_segment began
    bool m_escapes;
    int m_spacing;
    std::int64_t m_spacing_mask; // spacing − 1 when the spacing is a power of two, else −1
    std::int64_t m_column = 0;   // output column of the line, 0-based
};

} // namespace

int encode_lines(TextLines& lines, const WriteRange& range, const ReadWriteSettings& given,
                 const WriteOptions& options, ByteSink& given_sink, WriteStats* stats) {
    const ReadWriteSettings s = options.binary ? binary_form(given) : given;
    // A text in another character set is written as UTF-8 and encoded on the way out.
    std::optional<CharsetSink> encoder;
    if (!options.charset.empty() && options.utf8_text && !options.utf16 &&
        options.target == TargetKind::File)
        encoder.emplace(given_sink, options.charset);
    ByteSink& sink = encoder ? static_cast<ByteSink&>(*encoder) : given_sink;
    Output out(sink, s, options);
    PartWriter writer(out, s, options.target == TargetKind::Printer, options.utf8_text);
    const bool printer = options.target == TargetKind::Printer;
    const bool clipboard = options.target == TargetKind::Clipboard;
    const std::int32_t last_line = std::min(range.last_line, lines.count());
    bool position_set = options.cursor.line <= 0;
    std::int64_t position_counter = 0;

    if (options.utf16 && options.byte_order_mark && options.target == TargetKind::File) {
        const bool big = options.utf8_text && options.utf16_big_endian;
        out.raw(big ? 0xFE : 0xFF);
        out.raw(big ? 0xFF : 0xFE);
    } else if ((options.utf8 || options.utf8_text) && options.utf8_bom && options.byte_order_mark &&
               options.target == TargetKind::File) {
        out.raw(0xEF);
        out.raw(0xBB);
        out.raw(0xBF);
    }
    const std::string_view eol = eol_of(s, options.line_ends);
    for (std::int32_t number = range.first_line; number <= last_line && out.ok(); ++number) {
        const bool first = number == range.first_line;
        const bool last = number == last_line;
        // A walk steps from line to line; a printer's sink may hand control elsewhere after
        // each line, so its lines are looked up by number.
        const std::string_view whole =
            first || printer ? lines.line(number) : lines.next_line(number);
        std::size_t from = 0;
        std::size_t to = whole.size();
        if (range.column_block || first)
            from = static_cast<std::size_t>(std::max(range.first_column, 1) - 1);
        if (range.column_block || last) {
            const auto end = static_cast<std::size_t>(std::max(range.last_column, 1) - 1);
            to = std::min(to, end);
        }
        if (options.last_column > 0)
            to = std::min(to, static_cast<std::size_t>(options.last_column));
        from = std::min(from, to);
        std::string_view part = whole.substr(from, to - from);

        bool line_end;
        if (printer)
            line_end = false;
        else if (!last)
            line_end = true;
        else if (clipboard)
            line_end = range.last_column > static_cast<std::int64_t>(whole.size()) + 1;
        else
            line_end = options.final_line_end;

        // The last line of a file without a final line end keeps its blanks, as it was read.
        const bool trim = printer || (!clipboard && s.trim_trailing && (line_end || !last));
        if (trim) {
            std::size_t end = part.size();
            while (end > 0 && is_blank(static_cast<unsigned char>(part[end - 1]), s.keep_tabs))
                --end;
            part = part.substr(0, end);
        }

        if (!position_set && number > options.cursor.line) {
            position_counter = out.position();
            position_set = true;
        }
        // A part that begins inside the line (a block) counts its tab stops from the line's
        // start, as the save of the whole line does.
        const std::string_view in_front = whole.substr(0, from);
        writer.start_line(options.utf8_text
                              ? static_cast<std::int64_t>(ko::platform::display_width(in_front))
                              : static_cast<std::int64_t>(in_front.size()));
        std::size_t i = 0;
        if (!position_set && number == options.cursor.line) {
            // The position counts the bytes written before the first token that starts at or
            // behind the cursor's column (or before the line end).
            const std::int64_t cursor_index = static_cast<std::int64_t>(options.cursor.column) - 1 -
                                              static_cast<std::int64_t>(from);
            i = writer.write(part, 0,
                             static_cast<std::size_t>(std::max<std::int64_t>(cursor_index, 0)));
            position_counter = out.position();
            position_set = true;
        }
        const std::string_view ending = line_end ? eol : std::string_view();
        if (i != 0 || from != 0 || !writer.write_plain(part, ending)) {
            writer.write(part, i, part.size());
            out.bytes(ending.data(), ending.size());
        }
        if (printer) out.flush();
        sink.line_done();
    }
    out.flush();
    const bool encoded = !encoder || (out.ok() && encoder->finish());
    if (!position_set) position_counter = out.position();
    if (stats) {
        stats->bytes = encoder ? encoder->written() : out.position();
        stats->position_counter = position_counter;
    }
    return out.ok() && encoded ? 0 : 1;
}

} // namespace ko::files
