/*
 * Holds the fixed table of supported languages, each with its grammar, file extensions, exact file
 * names, "#!" interpreters and comment markers. Lookups go by name ignoring case, or from a path
 * and its first line: exact file name first, then extension, then the interpreter of a "#!" line.
 * In every lookup the first matching row of the table wins.
 */
#include "syntax/languages.hpp"

#include <array>

extern "C" {
// Entry points of the linked tree-sitter grammars, each returning its language.
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_bash();
const TSLanguage* tree_sitter_javascript();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_json();
const TSLanguage* tree_sitter_yaml();
const TSLanguage* tree_sitter_toml();
const TSLanguage* tree_sitter_markdown();
const TSLanguage* tree_sitter_html();
const TSLanguage* tree_sitter_css();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_go();
const TSLanguage* tree_sitter_java();
const TSLanguage* tree_sitter_make();
}

namespace ko::syntax {

namespace {

// Line marker, block start, block end; an empty line marker makes toggle_comments use the block
// markers, and JSON's empty set makes it refuse.
constexpr CommentMarkers kSlashes{"//", "/*", "*/"};
constexpr CommentMarkers kHash{"#", "", ""};
constexpr CommentMarkers kMarkup{"", "<!--", "-->"};

// Row order decides ties: "h" is listed under C before C++, so ".h" files are C, and "tcc" is an
// interpreter of C but an extension of C++.
const std::array kLanguages = {
    Language{"c", "C", tree_sitter_c, "c h", "", "tcc", kSlashes},
    Language{"cpp", "C++", tree_sitter_cpp, "cc cpp cxx c++ hh hpp hxx h++ ipp tcc inl", "", "",
             kSlashes},
    Language{"python", "Python", tree_sitter_python, "py pyw pyi", "SConstruct SConscript",
             "python", kHash},
    Language{"bash", "Shell", tree_sitter_bash, "sh bash ksh",
             ".bashrc .bash_profile .bash_login .bash_logout .bash_aliases .profile PKGBUILD "
             "APKBUILD",
             "sh bash dash ksh mksh ash", kHash},
    Language{"javascript", "JavaScript", tree_sitter_javascript, "js mjs cjs jsx", "",
             "node nodejs", kSlashes},
    Language{"typescript", "TypeScript", tree_sitter_typescript, "ts mts cts", "", "ts-node deno",
             kSlashes},
    Language{"json",
             "JSON",
             tree_sitter_json,
             "json jsonc geojson webmanifest",
             ".babelrc .eslintrc",
             "",
             {}},
    Language{"yaml", "YAML", tree_sitter_yaml, "yaml yml", ".clang-format .clang-tidy", "", kHash},
    Language{"toml", "TOML", tree_sitter_toml, "toml", "Cargo.lock Pipfile poetry.lock", "", kHash},
    Language{"markdown", "Markdown", tree_sitter_markdown, "md markdown mdown mkd mkdn", "", "",
             kMarkup},
    Language{"html", "HTML", tree_sitter_html, "html htm xhtml", "", "", kMarkup},
    Language{"css", "CSS", tree_sitter_css, "css", "", "", {"", "/*", "*/"}},
    Language{"rust", "Rust", tree_sitter_rust, "rs", "", "", kSlashes},
    Language{"go", "Go", tree_sitter_go, "go", "", "", kSlashes},
    Language{"java", "Java", tree_sitter_java, "java", "", "", kSlashes},
    Language{"make", "Makefile", tree_sitter_make, "mk mak make",
             "Makefile makefile GNUmakefile Kbuild", "make", kHash},
};

// Only ASCII letters are folded; other bytes compare as they are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the blank-separated `list` holds `word`.
bool list_has(std::string_view list, std::string_view word, bool ignore_case) {
    // An item runs to the next space or the end; when no space is left, both min() calls clamp to
    // the list's size and the loop ends.
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(' '), list.size());
        const std::string_view item = list.substr(0, end);
        if (ignore_case ? equal_ignoring_case(item, word) : item == word) return true;
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

// Skips leading blanks, returns the word and leaves `text` at the blank after it; returns an empty
// word when only blanks remain.
std::string_view next_word(std::string_view& text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    std::size_t end = 0;
    while (end < text.size() && !is_blank(text[end]))
        ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// Only '/' is taken as a separator; a path ending in '/' yields an empty name.
std::string_view base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The program named by a "#!" line: env and its options and assignments skipped, the version
// dropped ("python3.11" is "python").
std::string_view interpreter_of(std::string_view line) {
    // Example: "#!/usr/bin/env -S python3.11 -u" gives "env", skips "-S", takes "python3.11" and
    // trims it to "python"; a blank after "#!" is fine, as next_word skips it.
    if (line.substr(0, 2) != "#!") return {};
    line.remove_prefix(2);
    // The line may still carry its line end; cutting at CR or LF keeps it out of the last word.
    line = line.substr(0, std::min(line.find_first_of("\r\n"), line.size()));
    std::string_view program = base_name(next_word(line));
    if (program == "env") {
        for (;;) {
            const std::string_view word = next_word(line);
            // "env" naming no program yields nothing.
            if (word.empty()) return {};
            if (word.front() == '-' || word.find('=') != std::string_view::npos) continue;
            program = base_name(word);
            break;
        }
    }
    // Trailing digits and dots go, so a name made only of them becomes empty and matches nothing.
    while (!program.empty() &&
           ((program.back() >= '0' && program.back() <= '9') || program.back() == '.')) {
        program.remove_suffix(1);
    }
    return program;
}

} // namespace

std::span<const Language> languages() {
    return kLanguages;
}

const Language* find_language(std::string_view name) {
    // Matches the short name ("cpp"), not the one meant for display.
    for (const Language& language : kLanguages) {
        if (equal_ignoring_case(language.name, name)) return &language;
    }
    return nullptr;
}

const Language* language_for_file(std::string_view path, std::string_view first_line) {
    const std::string_view name = base_name(path);
    // An empty base name skips straight to the "#!" line.
    if (!name.empty()) {
        for (const Language& language : kLanguages) {
            // File names match case-sensitively and before extensions, so "Cargo.lock" is TOML
            // although "lock" is no listed extension.
            if (list_has(language.file_names, name, false)) return &language;
        }
        const std::size_t dot = name.rfind('.');
        // `dot > 0` keeps a leading dot from making an extension: ".bashrc" is found only through
        // the file names. Only the last dot counts, so "a.tar.gz" has "gz".
        if (dot != std::string_view::npos && dot > 0) {
            const std::string_view extension = name.substr(dot + 1);
            for (const Language& language : kLanguages) {
                // Extensions ignore case: "MAIN.C" is C, found by the C row first.
                if (list_has(language.extensions, extension, true)) return &language;
            }
        }
    }
    // The "#!" line decides only when neither the name nor the extension matched.
    const std::string_view program = interpreter_of(first_line);
    if (program.empty()) return nullptr;
    for (const Language& language : kLanguages) {
        if (list_has(language.interpreters, program, false)) return &language;
    }
    return nullptr;
}

} // namespace ko::syntax
