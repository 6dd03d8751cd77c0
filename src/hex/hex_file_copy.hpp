#pragma once
// Save-as and append of the file the hex editor shows. The bytes go from the editor's handle
// to the named file as they are on disk: a file saved under another name is built as a
// temporary file beside it and renamed over it only when complete, and an append that fails
// is cut back to the length the file had, so a failure never leaves a half-written target.

#include <string>

#include "hex/hex_editor.hpp"
#include "platform/outcome.hpp"

namespace ko::hex {

// A copy of the shown file: failed() when the target was refused or the copy failed, with the
// message that was shown (EINTR when the user stopped it); a cancelled prompt is no failure.
struct [[nodiscard]] HexFileCopyResult : platform::Outcome {
    bool written = false;   // every byte reached the target
    bool same_file = false; // the name is the shown file itself (nothing was copied)
    std::string target;     // the name the user gave
};

// FILE_W (append false) and FILE_A (append true): asks for the name ("Save file as" /
// "Append file to", starting from the shown name) and copies the shown file's bytes there,
// with the messages of the text editor's save commands. The shown part is not written: the
// caller offers its unsaved bytes first.
HexFileCopyResult hex_copy_file(HexEditor& hex, bool append);

} // namespace ko::hex
