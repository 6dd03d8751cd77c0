#pragma once
// Turns the bytes of a file or of a block of memory into lines: line ends by the line-end
// mode (or as the first line end of the file says) and the CR/LF translations, UTF-16 and
// UTF-8 detection and narrowing, tab expansion, control characters, OEM/ANSI translation and
// the final Ctrl-Z.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/read_settings.hpp"
#include "files/text_lines.hpp"
#include "platform/device.hpp"
#include "platform/outcome.hpp"
#include "storage/position.hpp"

namespace ko::files {

// Where the bytes come from: a descriptor, a disk drive, or a block of memory (the clipboard
// text). Memory is taken as it is: it has no UTF-16 header, is never narrowed and keeps a
// final Ctrl-Z.
struct ReadSource {
    int fd = -1;
    ko::platform::DevHandle* device = nullptr; // read instead of fd when set; not owned
    bool from_memory = false;
    const char* memory = nullptr; // next byte of memory
    std::size_t remaining = 0;    // bytes of memory still to read
};

inline ReadSource file_source(int fd) {
    return ReadSource{fd, nullptr, false, nullptr, 0};
}
inline ReadSource device_source(ko::platform::DevHandle& device) {
    return ReadSource{-1, &device, false, nullptr, 0};
}
inline ReadSource memory_source(const char* bytes, std::size_t length) {
    return ReadSource{-1, nullptr, true, bytes, length};
}

// One load's reader; reset_reader makes it fresh.
struct ReaderState {
    // Reads of this size keep the calls few; the byte origins below still fit 16 bits.
    static constexpr std::size_t kBufferSize = 32768;
    enum class Pending { None, CrHeld, LfOwed };

    std::array<unsigned char, kBufferSize> raw{}; // bytes as read (UTF-16 before narrowing)
    // Bytes to take; a UTF-8 sequence cut by the previous read comes in front of a whole
    // read, which needs a few bytes more.
    std::array<unsigned char, kBufferSize + 8> buffer{};
    std::size_t fill = 0;           // bytes in `buffer`
    std::size_t pos = 0;            // next byte of `buffer`
    std::int64_t buffer_offset = 0; // source offset of buffer[0]
    std::int64_t next_offset = 0;   // source offset of the next character to be read
    std::int64_t raw_total = 0;     // bytes read from the descriptor so far
    int unit = 1;                   // source bytes per buffer byte (2 for UTF-16)
    int dangling = -1;              // UTF-16 byte waiting for its partner, -1 when none

    // UTF-8 narrowing. While `utf8` is on, multi-byte sequences of Windows-1252 characters
    // become their one byte. The first sequence that is not valid or has no such character
    // ends it: before anything was narrowed the bytes are simply taken as they are from
    // there on; after, the load must start again reading bytes (restart_as_bytes).
    bool utf8 = false;
    bool utf8_narrowed = false;           // a sequence (or the byte-order mark) was narrowed
    bool restart_as_bytes = false;        // read_piece returned −1 for this, not for a read error
    bool wide_utf8 = false;               // a valid sequence of a character outside Windows-1252
    std::array<unsigned char, 4> carry{}; // start of a sequence cut by the end of a read
    // A UTF-8 text: valid sequences are kept as they are instead of narrowed, and a TAB
    // expands by display columns, counted over the bytes stored since the line's start or
    // the last TAB run (`segment`, which began at `segment_column`).
    bool keep_utf8 = false;
    // A UTF-8 text's own bytes inserted from memory (a paste): its TABs reach the column of
    // the characters' widths, as in a UTF-8 file, though the bytes are not looked at as one.
    bool utf8_columns = false;
    bool kept_non_ascii = false; // a character beyond ASCII (or the mark) was kept
    std::string segment;
    std::int64_t segment_column = 1;
    // UTF-16 decoded into a UTF-8 text: the unit a read cut (−1 none) and a high surrogate
    // waiting for its partner (−1 none).
    bool decode_utf16 = false;
    bool big_endian = false;
    int high_surrogate = -1;
    std::size_t carry_length = 0;
    // For a buffer with narrowed sequences, during a position search: where each byte began,
    // counted from buffer_offset.
    std::array<std::uint16_t, kBufferSize + 8> origin{};
    bool mapped = false;

    bool detecting_ends = false; // the first line end decides the line-end mode
    bool dos_mode = true;        // CR LF ends a line (else LF)
    bool source_done = false;    // the source has given its last byte
    int error = 0;               // errno of a failed read

    Pending pending = Pending::None;
    int pushed = -1; // byte pushed back (256 = end of source), -1 when none
    std::int64_t pushed_offset = -1;
    bool pushed_last_in_buffer = false;

    std::int64_t column = 1;    // 1-based column of the next stored character
    std::int64_t fill_owed = 0; // tab-fill bytes still to emit
    unsigned char fill_byte = '\t';
    bool any_translation = false;
    bool tabs_converted = false; // a TAB was expanded during this load

    // Position search: the line and column at which the byte at source offset
    // `search_limit` is stored.
    std::int64_t search_limit = -1; // -1: no search
    bool found = false;
    std::int32_t line = 1; // line the next stored character goes to
    std::int32_t found_line = 0;
    std::int64_t found_column = 0;
};

void reset_reader(ReaderState& reader, const ReadWriteSettings& settings);
// The same for a reader used again and again (a line at a time): every value as fresh, the
// buffers left as they are, since each read fills them before they are looked at.
void restart_reader(ReaderState& reader, const ReadWriteSettings& settings);

// Delivers the next piece of a line into `out` (at most size − 1 bytes, size ≥ 3), stopping
// early at a line end; `flags.line_end_seen` tells whether the piece ended its line, and the
// first line end met while detecting sets `flags.line_ends`.
// Returns the byte count plus one, 0 at the end of the source, −1 on a read error
// (reader.error holds the errno) or when a UTF-8 read must start again as bytes
// (reader.restart_as_bytes).
int read_piece(ReaderState& reader, ReadSource& source, const ReadWriteSettings& settings,
               TextFlags& flags, char* out, std::size_t size);

// Takes the next line when nothing but its TABs needs read_piece's steps: it starts a line,
// its line end (of the mode already known) lies in the buffer, and it holds no other byte
// below 20h; no translation, character-set conversion or position search is at work.
// `line` gets its bytes as read (TABs not expanded) and the reader stands behind its line
// end. False, with nothing taken, when read_piece must take the line.
struct PlainLine {
    std::string_view bytes;
    bool tabs = false;   // it holds a TAB
    bool beyond = false; // it holds a byte from 80h up (columns are then measured)
};
bool take_plain_line(ReaderState& reader, const ReadWriteSettings& settings, TextFlags& flags,
                     PlainLine& line);

// A UTF-8 file read into an 8-bit text is narrowed: each sequence of a Windows-1252 character
// becomes that character's byte. Whether every sequence of `bytes` (whole sequences: `bytes`
// ends none inside one) narrows so; when one is not valid UTF-8 or holds a character
// Windows-1252 lacks, the reader takes the whole file as bytes.
bool utf8_narrows(std::string_view bytes);
// `bytes` narrowed so into `out`, when utf8_narrows(bytes).
void narrow_utf8(std::string_view bytes, std::string& out);

// A first screen while a big file is still being read: `show` is called once, when `lines`
// lines are in, and the user sees the top of the text without waiting for the rest.
struct EarlyView {
    std::int32_t lines = 0;
    std::function<void()> show;
};

struct LoadRequest {
    std::int32_t line = 1;                 // where the text goes; beyond the last line appends
    std::int32_t column = 1;               // inserted inside `line` before this column
    std::int32_t last_column = 0;          // lines are cut at this column; 0 = no limit
    std::int64_t search_limit = -1;        // position search: source offset of the wanted byte
    bool from_clipboard = false;           // a final line end leaves the insertion on a new line
    const EarlyView* early_view = nullptr; // only for a load into an empty text
};

// `error` is the errno of a read error; then the lines are as before.
struct [[nodiscard]] LoadResult : platform::Outcome {
    std::int32_t first_line = 0;       // the load changed lines first_line … last_line; lines
    std::int32_t last_line = 0;        // behind first_line were inserted (first_line too
    bool first_line_inserted = false;  // when this flag is set)
    ko::storage::Position block_begin; // the inserted text, end column behind its last byte
    ko::storage::Position block_end;
    bool found = false; // position search: where the wanted byte went
    ko::storage::Position found_position;
    bool tabs_converted = false; // a TAB was expanded
    bool source_empty = false;   // the source gave no character and no line end
    bool wide_utf8 = false;      // read as bytes: it holds UTF-8 characters that Windows-1252
                                 // lacks
    std::int32_t lines_cut = 0;  // lines cut at the last column
};

// Reads the whole source into `lines` as the request says. A source with no bytes still
// yields one line. On a read error the lines are restored to what they were and the block
// output is cleared. Sets `flags.line_end_seen` (cleared for an empty source, so that an
// empty file is saved empty), `unicode_file`, `all_ansi`, and, as far as the settings ask
// for detection, `line_ends`, `utf8_file` and `utf8_bom` as the bytes say. UTF-8 is looked
// for only in descriptors that can be read again from the start.
LoadResult load_text(TextLines& lines, ReadSource& source, const ReadWriteSettings& settings,
                     TextFlags& flags, const LoadRequest& request);

} // namespace ko::files
