#pragma once
// Turns lines back into bytes, the reverse of the reader: line ends from eol_string or as the
// text's file had them, UTF-16 and UTF-8 output, tab runs collapsed, ESC pairs decoded, OEM
// translation, trailing blanks dropped. The bytes go to a ByteSink: a file, the clipboard's memory
// or the printer.

#include <cstdint>
#include <string>

#include "files/read_settings.hpp"
#include "files/text_lines.hpp"
#include "storage/position.hpp"

namespace ko::files {

// Receives the written bytes in chunks of about 65536 bytes (a printer: one line at a time).
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool put(const char* bytes, std::size_t length) = 0; // false: the write failed
    // Called after the bytes of each line (and its line end) were put; the printer prints here.
    virtual void line_done() {}
};

// Collects the bytes in memory (the clipboard text, tests).
class StringSink final : public ByteSink {
  public:
    bool put(const char* bytes, std::size_t length) override {
        text.append(bytes, length);
        return true;
    }
    std::string text;
};

enum class TargetKind { File, Clipboard, Printer };

// Lines first_line … last_line; on the first line from first_column on, on the last line up
// to last_column (exclusive: the first column not written). A column block takes columns
// first_column … last_column − 1 of every line.
struct WriteRange {
    std::int32_t first_line = 1;
    std::int32_t first_column = 1;
    std::int32_t last_line = INT32_MAX; // cut to the line count
    std::int32_t last_column = INT32_MAX;
    bool column_block = false;
};

struct WriteOptions {
    TargetKind target = TargetKind::File;
    std::int32_t last_column = 0; // nothing past this column is written; 0 = no limit
    bool final_line_end = true;   // a line end after the last line (files)
    bool utf16 = false;           // every byte followed by 0x00
    bool utf8 = false;            // bytes from 80h up written as the UTF-8 of their character
    bool utf8_bom = false;        // with utf8 or utf8_text: the file starts with EF BB BF
    // The lines hold UTF-8 characters: they go out as they are (with utf16, as UTF-16 units),
    // and tab stops count display columns.
    bool utf8_text = false;
    bool utf16_big_endian = false; // with utf16 and utf8_text: big-endian units, mark FE FF
    bool byte_order_mark = true;   // the mark of utf16 or utf8_bom is written (off when
                                   // appending behind the start of a file)
    LineEnds line_ends = LineEnds::Setting; // the line end after each line
    bool binary = false;                    // written as option b says (binary_form)
    // With utf8_text, to a file: the lines are encoded in this set (known_charset); empty:
    // written as UTF-8.
    std::string charset;
    ko::storage::Position cursor; // line 0: no position counter wanted
};

struct WriteStats {
    std::int64_t bytes = 0;            // bytes handed to the sink
    std::int64_t position_counter = 0; // bytes written before the cursor position
};

// Writes the range to `sink`; returns 0 on success, 1 when the sink failed.
int encode_lines(TextLines& lines, const WriteRange& range, const ReadWriteSettings& settings,
                 const WriteOptions& options, ByteSink& sink, WriteStats* stats = nullptr);

// The range and options of a whole text written back to its file.
WriteRange whole_text();
WriteOptions whole_text_options(const TextFlags& flags);

} // namespace ko::files
