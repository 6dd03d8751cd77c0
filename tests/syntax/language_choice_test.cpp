/*
 * Checks how a file's language is chosen. The file name decides first, then a "#!" first line,
 * else the file is plain text and no language is returned. It also checks lookup by name
 * regardless of case, and that each language's comment markers are consistent.
 */
#include <gtest/gtest.h>

#include <string>

#include "syntax/languages.hpp"

namespace ko::syntax {
namespace {

struct ChoiceCase {
    const char* path;
    const char* first_line;
    // The first line may keep its line ending, as the "\n" and "\r\n" rows show.
    const char* language; // "" for plain text
};

// Extensions match regardless of case (".HPP"); a name that is only an extension, like ".c", or an
// unknown last extension, like ".gz", gives plain text.
const ChoiceCase kChoices[] = {
    {"main.c", "", "c"},
    {"/src/ko/editor.HPP", "", "cpp"},
    {"widget.cc", "", "cpp"},
    {"setup.py", "", "python"},
    {"run.sh", "", "bash"},
    {"/home/u/.bashrc", "", "bash"},
    {"Makefile", "", "make"},
    {"sub/GNUmakefile", "", "make"},
    {"rules.mk", "", "make"},
    {"package.json", "", "json"},
    {"ci.yml", "", "yaml"},
    {".clang-format", "", "yaml"},
    {"Cargo.toml", "", "toml"},
    {"Cargo.lock", "", "toml"},
    {"README.md", "", "markdown"},
    {"index.html", "", "html"},
    {"site.css", "", "css"},
    {"lib.rs", "", "rust"},
    {"main.go", "", "go"},
    {"App.java", "", "java"},
    {"app.mjs", "", "javascript"},
    {"types.ts", "", "typescript"},
    // The name wins over the "#!" line.
    {"tool.py", "#!/bin/sh", "python"},
    // No name that tells: the "#!" line, through env, its options and a version.
    {"build", "#!/bin/sh", "bash"},
    {"build", "#!/usr/bin/env bash", "bash"},
    {"tool", "#!/usr/bin/env python3", "python"},
    {"tool", "#!/usr/bin/python3.11 -u", "python"},
    {"tool", "#!/usr/bin/env -S LANG=C python3 -u\n", "python"},
    {"serve", "#! /usr/bin/node\r\n", "javascript"},
    {"debian/rules", "#!/usr/bin/make -f", "make"},
    // Plain text.
    {"notes.txt", "", ""},
    {"tool", "#!/usr/bin/env", ""},
    {"tool", "#!/usr/bin/perl", ""},
    {"tool", "# not a #! line", ""},
    {".c", "", ""},
    {"archive.tar.gz", "", ""},
    {"", "", ""},
};

TEST(LanguageChoice, FromNameAndFirstLine) {
    for (const ChoiceCase& c : kChoices) {
        const Language* language = language_for_file(c.path, c.first_line);
        // A null language is compared as "", matching the plain-text rows.
        EXPECT_EQ(language ? std::string(language->name) : "", c.language)
            << c.path << " | " << c.first_line;
    }
}

TEST(LanguageChoice, ByNameIgnoringCase) {
    ASSERT_NE(find_language("Python"), nullptr);
    EXPECT_EQ(find_language("Python")->name, "python");
    EXPECT_EQ(find_language("cobol"), nullptr);
    EXPECT_EQ(find_language(""), nullptr);
}

TEST(LanguageChoice, EveryLanguageHasCommentMarkersButJson) {
    for (const Language& language : languages()) {
        const CommentMarkers& markers = language.comments;
        const bool has_block = !markers.block_start.empty();
        // Block markers come in pairs: a start without an end, or the reverse, fails.
        EXPECT_EQ(has_block, !markers.block_end.empty()) << language.name;
        // Only json may have neither a line marker nor block markers.
        EXPECT_EQ(markers.line.empty() && !has_block, language.name == "json") << language.name;
    }
    EXPECT_EQ(find_language("c")->comments.line, "//");
    EXPECT_EQ(find_language("yaml")->comments.line, "#");
    EXPECT_EQ(find_language("html")->comments.block_start, "<!--");
}

} // namespace
} // namespace ko::syntax
