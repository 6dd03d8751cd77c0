#pragma once
// The manual page is made from a template and the usage screen's own option table, so that
// the two never tell different things.
#include <string>
#include <string_view>

#include "startup/usage_screen.hpp"

namespace ko::startup {

// The option list of `group` as roff paragraphs (.TP, the option in bold, its explanation).
std::string man_page_options(OptionGroup group);

// `page_template` with every "@TEXT_OPTIONS@", "@HEX_OPTIONS@", "@COMMON_OPTIONS@" and
// "@KEY_CODE_OPTIONS@" line replaced by that option list, and "@VERSION@" by `version`.
std::string fill_man_page(std::string_view page_template, std::string_view version);

// Text as roff shows it literally: "-" and "\" escaped, a leading "." or "'" guarded.
std::string roff_text(std::string_view text);

} // namespace ko::startup
