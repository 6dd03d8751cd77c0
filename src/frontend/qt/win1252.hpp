#pragma once
// The windows draw every byte of a line as one cell in the "ANSI" character set
// (Windows-1252), whatever the locale of the desktop.

#include <QChar>
#include <QString>

namespace ko::frontend {

// The character a byte shows as in a cell.
QChar ansi_char(unsigned char byte);

// The byte a typed character gives, or -1 when the character has no place in Windows-1252.
int ansi_byte(char32_t ch);

} // namespace ko::frontend
