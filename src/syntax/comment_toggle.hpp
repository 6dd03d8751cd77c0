#pragma once
// Commenting lines out and back in with a language's markers, keeping their indentation: the
// text side of the command that toggles comments (the editor applies the result as one change).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/languages.hpp"

namespace ko::syntax {

// `lines` (without their line ends) commented or uncommented as one: when every line that is
// not blank already starts with the marker after its indentation, the markers are taken out
// (with one blank after a line marker, and the blanks inside block markers); otherwise every
// line that is not blank gets the marker and a blank at the smallest indentation of them, or
// is wrapped in the block markers where the language has no line comments. Blank lines stay
// as they are. Nothing when the language has no comments or every line is blank.
std::optional<std::vector<std::string>> toggle_comments(const std::vector<std::string>& lines,
                                                        const CommentMarkers& markers);

} // namespace ko::syntax
