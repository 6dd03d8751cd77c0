#include "engine/text_fit.hpp"

namespace ko::engine {

namespace {

// `text` cut to `keep` characters by leaving out its middle; the tail keeps the odd one.
std::string cut_middle(std::string_view text, std::size_t keep) {
    const std::size_t head = keep / 2;
    const std::size_t tail = keep - head;
    std::string out(text.substr(0, head));
    out += kLeftOut;
    out += text.substr(text.size() - tail);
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

} // namespace ko::engine
