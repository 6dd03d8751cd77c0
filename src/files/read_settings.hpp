#pragma once
// The process-wide read/write settings and the per-text load flags that the reader sets
// and the writer follows, so that a text read and written unchanged comes back byte for byte.

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ko::files {

// The nine CR/LF translations, in the order of the options and of EOL_TR.
enum EolTranslation : int {
    CR2LF,
    CR2CRLF,
    CR2NUL,
    LF2CR,
    LF2CRLF,
    LF2NUL,
    CRLF2CR,
    CRLF2LF,
    CRLF2NUL,
    kEolTranslationCount
};

struct ReadWriteSettings {
    std::string eol_string = "\r\n"; // "\r\n" (MS-DOS) or "\n" (UNIX); first byte = line-end mode
    std::array<bool, kEolTranslationCount> eol_translations{}; // all off
    bool binary_mode = false;      // option b / hex mode: no UTF-16 header detection, Ctrl-Z kept
    bool delete_escapes = false;   // option e-: control characters are dropped
    int escape_display = 2;        // 1 = control characters are stored as ESC + (byte + 0x40)
    bool keep_tabs = true;         // tab runs are stored as TAB bytes (off: spaces)
    bool interpret_tabs = true;    // a TAB expands to the next tab stop (off: one byte)
    int tab_spacing = 8;           // columns between tab stops; < 1 reads and writes as 8
    bool trim_trailing = true;     // trailing blanks are dropped from lines
    bool force_unicode = false;    // every file is read and written as UTF-16
    bool oem_to_ansi = false;      // read only: CP437 -> CP1252
    bool ansi_to_oem = false;      // read only: CP1252 -> CP437
    bool oem_file = false;         // read CP437 -> CP1252, write CP1252 -> CP437 (files only)
    bool edit_allowed = true;      // off in view mode (options v, v+)
    bool detect_line_ends = false; // no -m, -u or translation: each file's first line end
                                   // decides how the file is read and written back
    bool detect_utf8 = false;      // UTF-8 files of Windows-1252 characters are narrowed
    // With detect_utf8: a valid UTF-8 file (pure ASCII too) is kept as a UTF-8 text, its bytes
    // as they are, and a UTF-16 file is decoded into one; nothing is narrowed.
    bool utf8_texts = false;
    // With utf8_texts: a file of ASCII only, and a new one, is a UTF-8 text too (a UTF-8
    // locale). Off (any other locale), such a text is 8-bit, as the locale's bytes are, while a
    // file that holds UTF-8 beyond ASCII is still a UTF-8 text: its characters stay whole.
    bool ascii_utf8 = true;
    // With utf8_texts: every file is read in this set (option charset; empty: as its bytes
    // say, a confident guess of uchardet included; "UTF-8": as its bytes say, no guess), and
    // a new one is written in it.
    std::string charset;

    bool operator==(const ReadWriteSettings&) const = default;
};

// How a text's lines end in its file.
enum class LineEnds : unsigned char {
    Setting, // as eol_string says (forced by -m or -u, or not detected)
    MsDos,   // CR LF, detected
    Unix,    // LF, detected
};

// The line end written after the lines of a text.
inline std::string_view eol_of(const ReadWriteSettings& s, LineEnds ends) {
    switch (ends) {
    case LineEnds::MsDos:
        return "\r\n";
    case LineEnds::Unix:
        return "\n";
    case LineEnds::Setting:
        break;
    }
    return s.eol_string;
}

// The tab spacing the reader and the writer use: the cursor rules may keep 0 ("none"),
// but the tab runs of files need a positive width, the same both ways.
inline int effective_tab_spacing(const ReadWriteSettings& s) {
    return s.tab_spacing < 1 ? 8 : s.tab_spacing;
}

// The settings of option b: the bytes as they are, with no tab expansion, no trimming, no
// translation and a final Ctrl-Z kept. A file holding a NUL byte is read and written so.
inline ReadWriteSettings binary_form(ReadWriteSettings s) {
    s.binary_mode = true;
    s.keep_tabs = false;
    s.interpret_tabs = false;
    s.trim_trailing = false;
    s.eol_translations.fill(false);
    return s;
}

inline bool any_eol_translation(const ReadWriteSettings& s) {
    for (bool on : s.eol_translations)
        if (on) return true;
    return false;
}

// What the file system said about a file when it was read or saved; compared before a
// save to notice a file changed behind the editor's back.
struct FileStamp {
    timespec mtime{}; // full modification time
    off_t size = 0;   // bytes
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0; // type and permission bits
    nlink_t links = 0;
};

// Per-text flags, kept in the window record and set by each load of a whole text.
struct TextFlags {
    bool line_end_seen = true; // the last line ended with a line end (written back then)
    bool unicode_file = false; // read from UTF-16, written back as UTF-16
    bool all_ansi = true;      // no UTF-16 character above 0xFF was met
    LineEnds line_ends = LineEnds::Setting; // detected from the first line end
    bool utf8_file = false;        // read from UTF-8 (narrowed to Windows-1252), written back so;
                                   // with utf8_text: the file held more than ASCII
    bool utf8_bom = false;         // the UTF-8 file starts with the byte-order mark
    bool utf8_text = false;        // the lines hold UTF-8 characters (written back as they are,
                                   // or encoded as UTF-16 with unicode_file)
    bool utf16_big_endian = false; // with unicode_file and utf8_text: the file is UTF-16BE
    bool read_only = false;        // not writable, or not read completely
    bool binary_file = false;      // a NUL byte near the start: read and written as with -b
    // With utf8_text: the file's character set when it is not UTF-8 (iconv's name, as
    // known_charset gives it); the lines hold its characters as UTF-8.
    std::string charset;
    std::optional<FileStamp> stamp; // as of the last load or save; none when not read
};

} // namespace ko::files
