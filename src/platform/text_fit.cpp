#include "platform/text_fit.hpp"

#include <algorithm>

#include "platform/unicode_text.hpp"

namespace ko::platform {

namespace {

// `text` cut to `keep` characters by leaving out its middle; the tail keeps the odd one.
std::string cut_middle(std::string_view text, std::size_t keep) {
    std::size_t head = keep / 2;
    std::size_t tail = keep - head;
    // A path keeps the file's own name whole where it can: it says which file is meant.
    const std::size_t slash = text.rfind('/');
    if (slash != std::string_view::npos && keep > 1) {
        const std::size_t own = text.size() - slash - 1;
        if (own > tail) tail = std::min(own, keep - 1);
        head = keep - tail;
    }
    // A character of several bytes is left out whole, never cut in two.
    const auto continuing = [&text](std::size_t i) {
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    while (head > 0 && continuing(head))
        --head;
    std::size_t tail_start = text.size() - tail;
    while (continuing(tail_start))
        ++tail_start;
    std::string out(text.substr(0, head));
    out += kLeftOut;
    out += text.substr(tail_start);
    return out;
}

} // namespace

std::string shorten_in_middle(std::string_view text, std::size_t width) {
    if (text.size() <= width) return std::string(text);
    if (width <= kLeftOut.size()) return std::string(text.substr(0, width));
    const std::size_t excess = text.size() - width + kLeftOut.size();
    const std::size_t open = text.find('"');
    const std::size_t close = text.rfind('"');
    if (open != std::string_view::npos && close > open) {
        const std::string_view name = text.substr(open + 1, close - open - 1);
        // The name keeps at least a character on either side of the mark.
        if (name.size() >= excess + 2) {
            return std::string(text.substr(0, open + 1)) + cut_middle(name, name.size() - excess) +
                   std::string(text.substr(close));
        }
    }
    return cut_middle(text, width - kLeftOut.size());
}

std::string shorten_to_cells(std::string_view text, std::size_t cells) {
    if (is_ascii(text) || !is_valid_utf8(text)) return shorten_in_middle(text, cells);
    const std::size_t width = display_width(text);
    if (width <= cells) return std::string(text);
    // A character of several bytes takes fewer cells than bytes: the room in bytes shrinks
    // until the shortened text fits the cells.
    std::size_t room = text.size() - (width - cells);
    for (;;) {
        std::string shown = shorten_in_middle(text, room);
        const std::size_t shown_width = display_width(shown);
        if (shown_width <= cells || room == 0) return shown;
        room -= std::min(room, shown_width - cells);
    }
}

std::string fit_message(std::string_view text, std::size_t cells) {
    if (text.find('"') != std::string_view::npos) return shorten_to_cells(text, cells);
    if (is_ascii(text) || !is_valid_utf8(text)) return std::string(text.substr(0, cells));
    return std::string(text.substr(0, offset_at_display_column(text, cells)));
}

std::string shorten_name(std::string_view name, std::size_t width) {
    if (name.size() <= width) return std::string(name);
    if (width <= kLeftOut.size()) return std::string(name.substr(0, width));
    return cut_middle(name, width - kLeftOut.size());
}

std::string format_name(std::string_view format, std::string_view name) {
    std::string out;
    bool filled = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        if (j < format.size() && format[j] == '-') ++j;
        std::size_t width = std::string_view::npos;
        if (j < format.size() && format[j] == '.') {
            width = 0;
            for (++j; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j)
                width = width * 10 + static_cast<std::size_t>(format[j] - '0');
        }
        if (filled || j >= format.size() || format[j] != 's') {
            out += format[i];
            continue;
        }
        out += shorten_name(name, width);
        filled = true;
        i = j;
    }
    return out;
}

} // namespace ko::platform
