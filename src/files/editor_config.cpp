/*
 * Asks the editorconfig library for the properties that apply to one path and turns its name-value
 * pairs into an EditorConfig. read_editor_config parses, then feeds each pair to take, which fills
 * only the fields it recognises. Numbers go through columns and booleans through yes_no. A later
 * pair of the same name overwrites an earlier one, and a rejected number or boolean overwrites it
 * with empty. After all pairs, a tab indent with a tab width and no indent size gets the width as
 * its size.
 */
#include "files/editor_config.hpp"

#include <editorconfig/editorconfig.h>

#include <cctype>
#include <charconv>
#include <string_view>

#include "files/charset_conversion.hpp"

namespace ko::files {
namespace {

// The library hands names and values in lower case; numbers are checked here.
std::optional<int> columns(std::string_view value) {
    // Accepts only a whole decimal in 1 to 64: "4" gives 4, while "4x", "0" or "65" give none.
    int n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc{} || end != value.data() + value.size() || n < 1 || n > 64)
        return std::nullopt;
    return n;
}

std::optional<bool> yes_no(std::string_view value) {
    if (value == "true") return true;
    if (value == "false") return false;
    return std::nullopt;
}

void take(EditorConfig& c, std::string_view name, std::string_view value) {
    if (name == "indent_style") {
        // Any other style leaves the field as it was.
        if (value == "tab") c.indent_with_tabs = true;
        if (value == "space") c.indent_with_tabs = false;
    } else if (name == "indent_size") {
        // "tab" is left for the fix-up after all pairs.
        if (value != "tab") c.indent_size = columns(value);
    } else if (name == "tab_width") {
        c.tab_width = columns(value);
    } else if (name == "end_of_line") {
        if (value == "lf") c.line_ends = LineEnds::Unix;
        if (value == "crlf") c.line_ends = LineEnds::MsDos;
    } else if (name == "charset") {
        if (value == "utf-8" || value == "utf-8-bom") {
            c.utf8 = true;
            // utf-8-bom sets the flag, and plain utf-8 clears it.
            c.utf8_bom = value == "utf-8-bom";
        } else if (value == "latin1") {
            c.charset = "ISO-8859-1";
            c.utf8 = false;
        } else if (value == "utf-16be" || value == "utf-16le") {
            // known_charset gives "UTF-16BE" or "UTF-16LE" when iconv converts both ways.
            // Otherwise the field empties and utf8 keeps its value.
            c.charset = known_charset(value);
            if (!c.charset.empty()) c.utf8 = false;
        }
    } else if (name == "trim_trailing_whitespace") {
        // Any value other than true or false clears the field.
        c.trim_trailing = yes_no(value);
    } else if (name == "insert_final_newline") {
        c.final_line_end = yes_no(value);
    }
}

} // namespace

EditorConfig read_editor_config(const std::string& full_path) {
    EditorConfig config;
    editorconfig_handle handle = editorconfig_handle_init();
    if (handle == nullptr) {
        config.error = "Out of memory reading .editorconfig";
        return config;
    }
    const int status = editorconfig_parse(full_path.c_str(), handle);
    if (status != 0) {
        // A positive status is the line of the parse error in the file the handle names.
        if (status > 0) {
            const char* file = editorconfig_handle_get_err_file(handle);
            config.error = std::string(file ? file : ".editorconfig") + ", line " +
                           std::to_string(status) + ": not understood; .editorconfig ignored";
        } else {
            // A negative status is a library error, described by editorconfig_get_error_msg.
            config.error =
                std::string(editorconfig_get_error_msg(status)) + "; .editorconfig ignored";
        }
        editorconfig_handle_destroy(handle);
        return config;
    }
    const int count = editorconfig_handle_get_name_value_count(handle);
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        editorconfig_handle_get_name_value(handle, i, &name, &value);
        // Pairs with a null name or value are skipped.
        if (name != nullptr && value != nullptr) take(config, name, value);
    }
    // indent_size = tab, or none beside a tab width: one indent is a tab.
    if (!config.indent_size && config.tab_width && config.indent_with_tabs.value_or(false))
        config.indent_size = config.tab_width;
    editorconfig_handle_destroy(handle);
    return config;
}

} // namespace ko::files
