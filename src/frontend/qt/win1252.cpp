/*
 * Converts between cell bytes and Qt text. Single bytes go through the platform's Windows-1252
 * table, file names decode in the locale's encoding, and a message line is decoded as UTF-8 first,
 * falling back to one Windows-1252 character per byte.
 */
#include "frontend/qt/win1252.hpp"

#include <QFile>
#include <QStringDecoder>

#include "platform/cp1252.hpp"

namespace ko::frontend {

QChar ansi_char(unsigned char byte) {
    return QChar(static_cast<char16_t>(platform::cp1252_code_point(byte)));
}

int ansi_byte(char32_t ch) {
    return platform::cp1252_byte(ch);
}

QString file_name_text(std::string_view name) {
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

QString message_line_text(std::string_view line) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    // Any invalid UTF-8 sequence rejects the whole decoded line, so mixed lines never show
    // half-converted.
    if (!utf8.hasError()) return decoded;
    QString text;
    text.reserve(static_cast<qsizetype>(line.size()));
    for (const char c : line)
        text += ansi_char(static_cast<unsigned char>(c));
    return text;
}

} // namespace ko::frontend
