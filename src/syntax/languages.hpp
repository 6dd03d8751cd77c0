#pragma once
// The languages that are coloured: how each is recognised from a file's name or its "#!" line,
// its parser, and the markers of its comments (for the command that comments lines out).

#include <span>
#include <string_view>

struct TSLanguage;

namespace ko::syntax {

struct CommentMarkers {
    std::string_view line;        // "//", "#"; empty when the language has no line comments
    std::string_view block_start; // "/*", "<!--"; empty when it has no block comments
    std::string_view block_end;
};

struct Language {
    std::string_view name;  // as in the option that chooses it, and the query file NAME.scm
    std::string_view shown; // for the status line
    const TSLanguage* (*grammar)();
    std::string_view extensions;   // blank-separated, without the dot, compared ignoring case
    std::string_view file_names;   // blank-separated whole names (Makefile, .bashrc)
    std::string_view interpreters; // blank-separated programs of a "#!" line
    CommentMarkers comments;
};

// Every language, in the order menus list them.
std::span<const Language> languages();

// The language called `name` (as Language::name, ignoring case); nullptr for none.
const Language* find_language(std::string_view name);

// The language of a file: from the last part of `path` (a well-known name, else its
// extension), else from `first_line` when it starts with "#!" (the interpreter's name, through
// env and without a version suffix: "#!/usr/bin/env python3" is Python); nullptr for plain text.
const Language* language_for_file(std::string_view path, std::string_view first_line);

} // namespace ko::syntax
