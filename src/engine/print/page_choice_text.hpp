#pragma once
// The page range and the copies of a print, typed on the message line where no print dialog
// is there: "all" (or nothing) for every page, "3" for one page, "3-5" or "3-" for a range.

#include <string>
#include <string_view>

#include "engine/print/print_layout.hpp"

namespace ko::engine {

// Reads a page range into `choice` (from_page and to_page; 0 stands for "from the first" and
// "to the last"). False, with `choice` unchanged, when the text is none of the forms above.
bool parse_page_range(std::string_view text, PageChoice& choice);
// Reads a copy count from 1 to 999 into `choice`; false, unchanged, otherwise.
bool parse_copies(std::string_view text, PageChoice& choice);

} // namespace ko::engine
