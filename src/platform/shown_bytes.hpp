#pragma once
// Bytes of an outside file (a damaged key file, a terminal table) quoted in a message that
// goes to a terminal: a control character or a stray byte there would be taken as a terminal
// command (ESC begins one) and garble the screen, so each is written as "\xHH", as the
// scripted tests write the cells of a screen.

#include <string>
#include <string_view>

namespace ko::platform {

// `text` with every control character (below 20h, 7Fh, the C1 characters U+0080–U+009F) and
// every byte that begins no well-formed UTF-8 sequence written as "\xHH" (upper-case hex);
// printable ASCII and whole UTF-8 characters stay as they are. Applying it again changes
// nothing.
std::string escape_control_bytes(std::string_view text);

} // namespace ko::platform
