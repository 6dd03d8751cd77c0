#pragma once
// Cases of the message line's field editor: a start text and cursor, the keys given, and the
// text, cursor and outcome of the last key they must leave. One runner serves the byte
// editor's cases and the UTF-8 field's.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "frontend/term/terminal_host.hpp"
#include "platform/unicode_text.hpp"

namespace ko::term::testing {

inline PromptKey key(PromptKey::Kind kind) {
    return {kind, 0};
}
// A byte of an 8-bit terminal.
inline PromptKey byte_key(int byte) {
    return {PromptKey::text, byte};
}
inline PromptKey text_key(char c) {
    return byte_key(static_cast<unsigned char>(c));
}
// A character typed or pasted in a UTF-8 terminal.
inline PromptKey typed(char32_t ch) {
    return {PromptKey::text, platform::kUnicodeCharacter + static_cast<int>(ch)};
}
inline PromptKey pasted(char32_t ch) {
    return {PromptKey::text, platform::kUnicodeCharacter + static_cast<int>(ch), true};
}

struct LineEditCase {
    const char* name;
    bool utf8; // the field holds UTF-8 (else bytes of the 8-bit code page)
    std::string start;
    std::size_t cursor;
    std::vector<PromptKey> keys;
    std::string text;
    std::size_t final_cursor;
    EditOutcome last;
};

// Runs each case on a fresh editor; `max_length` 0 keeps the editor's own longest answer.
inline void run_line_edit_cases(const std::vector<LineEditCase>& cases,
                                std::size_t max_length = 0) {
    for (const LineEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditor editor;
        editor.utf8 = c.utf8;
        if (max_length > 0) editor.max_length = max_length;
        editor.text = c.start;
        editor.cursor = c.cursor;
        EditOutcome last = EditOutcome::editing;
        for (const PromptKey& k : c.keys)
            last = edit_line(editor, k);
        EXPECT_EQ(editor.text, c.text);
        EXPECT_EQ(editor.cursor, c.final_cursor);
        EXPECT_EQ(last, c.last);
    }
}

} // namespace ko::term::testing
