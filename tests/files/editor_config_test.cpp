/*
 * Writes an .editorconfig next to a file name in a fresh directory, reads the settings for that
 * file with read_editor_config, and compares every field with the expected EditorConfig.
 * Properties that are not accepted, sections whose pattern does not match, and malformed files all
 * leave the defaults; a malformed file also sets an error naming the line.
 */
#include "files/editor_config.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files_test_support.hpp"

namespace ko::files::test {
namespace {

// One .editorconfig text, the file it is read for, and the settings expected; malformed is false
// unless a case sets it.
struct ConfigCase {
    const char* name;
    const char* config; // the .editorconfig beside the file
    const char* file;   // the file's name
    EditorConfig expected;
    bool malformed = false;
};

// Builds an EditorConfig from its defaults and lets the given lambda set the fields a case
// expects, so each case names only what differs.
EditorConfig with(auto&& set) {
    EditorConfig c;
    set(c);
    return c;
}

TEST(EditorConfigFile, EachPropertyMapsOntoItsSetting) {
    const ConfigCase cases[] = {
        {"indent with tabs", "root = true\n[*]\nindent_style = tab\n", "a.c",
         with([](EditorConfig& c) { c.indent_with_tabs = true; })},
        {"indent with spaces and size", "root = true\n[*]\nindent_style = space\nindent_size = 4\n",
         "a.c", with([](EditorConfig& c) {
             c.indent_with_tabs = false;
             c.indent_size = 4;
             c.tab_width = 4; // the library's default for it
         })},
        {"tab width", "root = true\n[*]\ntab_width = 3\n", "a.c",
         with([](EditorConfig& c) { c.tab_width = 3; })},
        {"indent size = tab",
         "root = true\n[*]\nindent_style = tab\nindent_size = tab\ntab_width = 6\n", "a.c",
         with([](EditorConfig& c) {
             c.indent_with_tabs = true;
             c.indent_size = 6;
             c.tab_width = 6;
         })},
        {"line ends lf", "root = true\n[*]\nend_of_line = lf\n", "a.c",
         with([](EditorConfig& c) { c.line_ends = LineEnds::Unix; })},
        {"line ends crlf", "root = true\n[*]\nend_of_line = CRLF\n", "a.c",
         with([](EditorConfig& c) { c.line_ends = LineEnds::MsDos; })},
        {"line ends cr not taken", "root = true\n[*]\nend_of_line = cr\n", "a.c", EditorConfig{}},
        {"charset utf-8-bom", "root = true\n[*]\ncharset = utf-8-bom\n", "a.c",
         with([](EditorConfig& c) {
             c.utf8 = true;
             c.utf8_bom = true;
         })},
        {"charset latin1", "root = true\n[*]\ncharset = latin1\n", "a.c", with([](EditorConfig& c) {
             c.utf8 = false;
             c.charset = "ISO-8859-1";
         })},
        {"trim and final newline",
         "root = true\n[*]\ntrim_trailing_whitespace = true\ninsert_final_newline = false\n", "a.c",
         with([](EditorConfig& c) {
             c.trim_trailing = true;
             c.final_line_end = false;
         })},
        {"a bad number is not taken", "root = true\n[*]\ntab_width = wide\n", "a.c",
         EditorConfig{}},
        {"the section of another pattern", "root = true\n[*.py]\nindent_style = space\n", "a.c",
         EditorConfig{}},
        {"the section of its pattern",
         "root = true\n[*.{c,h}]\nindent_style = space\n[*.py]\nindent_style = tab\n", "a.h",
         with([](EditorConfig& c) { c.indent_with_tabs = false; })},
        {"a later section wins", "root = true\n[*]\ntab_width = 8\n[a.c]\ntab_width = 2\n", "a.c",
         with([](EditorConfig& c) { c.tab_width = 2; })},
        {"malformed", "root = true\n[*\nindent_style = tab\n", "a.c", EditorConfig{}, true},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so no .editorconfig of an earlier case is found.
        TempDir dir;
        write_file(dir.file(".editorconfig"), c.config);
        // read_editor_config is given an absolute path to the file beside the .editorconfig.
        const std::string path = std::filesystem::absolute(dir.file(c.file)).string();
        const EditorConfig got = read_editor_config(path);
        EXPECT_EQ(!got.error.empty(), c.malformed) << got.error;
        if (c.malformed) {
            EXPECT_NE(got.error.find("line 2"), std::string::npos) << got.error;
        }
        EXPECT_EQ(got.indent_with_tabs, c.expected.indent_with_tabs);
        EXPECT_EQ(got.indent_size, c.expected.indent_size);
        EXPECT_EQ(got.tab_width, c.expected.tab_width);
        EXPECT_EQ(got.line_ends, c.expected.line_ends);
        EXPECT_EQ(got.charset, c.expected.charset);
        EXPECT_EQ(got.utf8, c.expected.utf8);
        EXPECT_EQ(got.utf8_bom, c.expected.utf8_bom);
        EXPECT_EQ(got.trim_trailing, c.expected.trim_trailing);
        EXPECT_EQ(got.final_line_end, c.expected.final_line_end);
        // any() must agree as well, which covers the cases where nothing is taken at all.
        EXPECT_EQ(got.any(), c.expected.any());
    }
}

} // namespace
} // namespace ko::files::test
