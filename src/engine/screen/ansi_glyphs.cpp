#include "engine/screen/ansi_glyphs.hpp"

#include <array>

#include "platform/cp1252.hpp"

namespace ko::engine {

namespace {

// The UTF-8 bytes of one cell's character; code points of the code page need at most three.
struct Utf8Form {
    std::array<char, 3> bytes{};
    std::uint8_t length = 0;
};

constexpr Utf8Form utf8_form(std::uint8_t byte) {
    Utf8Form form;
    const char32_t ch = platform::cp1252_code_point(byte);
    // Control characters and the unassigned bytes would upset the terminal.
    if (ch < 0x20 || ch == 0x7F || !platform::cp1252_assigned(byte)) {
        form.bytes[0] = '?';
        form.length = 1;
    } else if (ch < 0x80) {
        form.bytes[0] = static_cast<char>(ch);
        form.length = 1;
    } else if (ch < 0x800) {
        form.bytes[0] = static_cast<char>(0xC0 | (ch >> 6));
        form.bytes[1] = static_cast<char>(0x80 | (ch & 0x3F));
        form.length = 2;
    } else {
        form.bytes[0] = static_cast<char>(0xE0 | (ch >> 12));
        form.bytes[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        form.bytes[2] = static_cast<char>(0x80 | (ch & 0x3F));
        form.length = 3;
    }
    return form;
}

constexpr std::array<Utf8Form, 256> utf8_forms() {
    std::array<Utf8Form, 256> forms{};
    for (int byte = 0; byte < 256; ++byte)
        forms[static_cast<std::size_t>(byte)] = utf8_form(static_cast<std::uint8_t>(byte));
    return forms;
}

constexpr std::array<Utf8Form, 256> kUtf8Forms = utf8_forms();

} // namespace

std::string_view cp1252_to_utf8(std::uint8_t byte) {
    const Utf8Form& form = kUtf8Forms[byte];
    return {form.bytes.data(), form.length};
}

} // namespace ko::engine
