#pragma once
// The emergency copy of the hex editor's held insertions and deletions: on a stop signal the
// edited bytes of the file are written whole to a temporary file, logged as the texts'
// copies are, so that nothing typed is lost with the program.

#include <string>

#include "hex/hex_editor.hpp"

namespace ko::engine {

// Writes the bytes `hex` holds to a new file in the temporary directory (else the current
// one) and logs it; the copy's name, or "" when it could not be written whole.
std::string write_hex_emergency_copy(const hex::HexEditor& hex);

} // namespace ko::engine
