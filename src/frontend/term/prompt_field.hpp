#pragma once
// The text of a prompt's field. Where the terminal speaks UTF-8 the field holds UTF-8 and is
// edited by grapheme clusters and shown by display columns (a wide character takes two
// cells); elsewhere it holds Windows-1252 bytes, one a cell.

#include <cstddef>
#include <string>
#include <string_view>

namespace ko::term {

struct LineEditor;
struct PromptKey;

// The bytes a typed or pasted key puts into the field; false when the field cannot take it
// (a control character, or a character without a Windows-1252 byte typed into an 8-bit
// field; pasted, such a character becomes "?").
bool field_bytes(const PromptKey& key, bool utf8, std::string& bytes);

// A text handed to the field (a default, an answer given before) as the field shows it: a
// UTF-8 field takes a text that is not valid UTF-8 as Windows-1252 characters, as the engine
// reads such an answer; an 8-bit field takes it as it is.
std::string field_form(std::string_view text, bool utf8);

// The part of the field shown in `room` cells and the caret's cell in it (0 … room).
struct FieldView {
    std::string text;
    std::size_t caret = 0;
};
FieldView field_view(const LineEditor& editor, std::size_t room);

// Cells `text` takes in a field of this form.
std::size_t field_cells(std::string_view text, bool utf8);
// At most `cells` cells of `text`, cut between characters in a UTF-8 field.
std::string cut_to_cells(std::string_view text, std::size_t cells, bool utf8);
// `text` in at most `cells` cells: when too long, its middle gives way to "...".
std::string shorten_to_cells(std::string_view text, std::size_t cells, bool utf8);

} // namespace ko::term
