#pragma once
// The windows draw every byte of a line as one cell in the "ANSI" character set
// (Windows-1252), whatever the locale of the desktop. File names are another matter: they
// are bytes in the locale's encoding (UTF-8) and are shown as such.

#include <QChar>
#include <QString>
#include <string_view>

namespace ko::frontend {

// The character a byte shows as in a cell.
QChar ansi_char(unsigned char byte);

// The byte a typed character gives, or -1 when the character has no place in Windows-1252.
int ansi_byte(char32_t ch);

// A file name's bytes as text (the locale's encoding).
QString file_name_text(std::string_view name);

// The message line as text. It carries file names (UTF-8) as well as bytes of the text
// (Windows-1252): a line that is valid UTF-8 is shown as UTF-8, any other as Windows-1252.
// Text bytes that happen to form UTF-8 need two or more characters such as "Ã©" in a row,
// which plain text hardly has.
QString message_line_text(std::string_view line);

} // namespace ko::frontend
