#pragma once
// The text of a command script as its file holds it: scripts are written in whatever editor
// is at hand, so a UTF-8 byte-order mark is skipped and a script saved as UTF-16 (with a
// byte-order mark, or without one when every second byte is 0 and a line end is among them)
// is decoded to the UTF-8 the same script would have been saved as.
#include <string>
#include <string_view>

#include "platform/outcome.hpp"

namespace ko::keys {

enum class ScriptForm {
    Plain,      // bytes as they stand
    Utf8Marked, // a UTF-8 byte-order mark in front
    Utf16Le,    // FF FE in front, or 0 in every second byte from the second on
    Utf16Be,    // FE FF in front, or 0 in every second byte from the first on
};

// The form of the bytes of a script file. A learn file's bytes look like UTF-16 without a
// mark when it only types: a line end among them tells a script.
ScriptForm script_form(std::string_view bytes);

// The text of a script file, as UTF-8.
struct [[nodiscard]] ScriptText : platform::Outcome {
    std::string text;
};

// The script text of `bytes` (see above); failed() (EILSEQ) with the reason for UTF-16 that
// does not decode (an odd length, a lone surrogate).
ScriptText decode_script_text(std::string_view bytes);

} // namespace ko::keys
