#pragma once
// The properties of `.editorconfig` files that apply to a file, read through the reference
// library: what each asks of the settings, none of it applied here. A property a file does
// not set, or sets to a value this program cannot take, stays unset.

#include <optional>
#include <string>

#include "files/read_settings.hpp"

namespace ko::files {

struct EditorConfig {
    std::optional<bool> indent_with_tabs; // indent_style: tab (true) or space
    std::optional<int> indent_size;       // columns of one indent (indent_size = tab: tab_width)
    std::optional<int> tab_width;         // columns between tab stops
    std::optional<LineEnds> line_ends;    // end_of_line: lf or crlf (cr is not taken)
    std::string charset;                  // charset: iconv's name; empty for none or UTF-8
    std::optional<bool> utf8;             // charset is utf-8 or utf-8-bom (true), or another
    bool utf8_bom = false;                // charset = utf-8-bom
    std::optional<bool> trim_trailing;    // trim_trailing_whitespace
    std::optional<bool> final_line_end;   // insert_final_newline
    // A file that could not be read or parsed: what is wrong and where; nothing else is set.
    std::string error;

    bool any() const {
        return indent_with_tabs || indent_size || tab_width || line_ends || utf8 || trim_trailing ||
               final_line_end;
    }
};

// The properties for the file at `full_path` (an absolute path; it need not exist).
EditorConfig read_editor_config(const std::string& full_path);

} // namespace ko::files
