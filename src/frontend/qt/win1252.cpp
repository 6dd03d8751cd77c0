#include "frontend/qt/win1252.hpp"

#include "platform/cp1252.hpp"

namespace ko::frontend {

QChar ansi_char(unsigned char byte) {
    return QChar(static_cast<char16_t>(platform::cp1252_code_point(byte)));
}

int ansi_byte(char32_t ch) {
    return platform::cp1252_byte(ch);
}

} // namespace ko::frontend
