/*
 * Reads the page range and the copy count typed on the message line into a PageChoice. Both go
 * through read_count, which accepts one whole number from 1 to a limit, with nothing but blanks
 * around it. A range of 0 to 0 stands for every page, and a choice is written only when the whole
 * text is accepted.
 */
#include "engine/print/page_choice_text.hpp"

#include <charconv>

#include "platform/ascii_text.hpp"

namespace ko::engine {

namespace {

constexpr int kMostPages = 65535; // as many as the window's print dialog offers
constexpr int kMostCopies = 999;

// A whole number from 1 to `most`, nothing else around it but blanks.
bool read_count(std::string_view text, int most, int& value) {
    text = platform::trimmed(text);
    if (text.empty()) return false;
    int read = 0;
    // from_chars takes no plus sign and no blanks; the end check refuses any trailing characters,
    // as in "3x", and a negative number fails the range check below.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (read < 1 || read > most) return false;
    value = read;
    return true;
}

} // namespace

bool parse_page_range(std::string_view text, PageChoice& choice) {
    text = platform::trimmed(text);
    // Nothing, or "all" in one of three spellings, means every page: both bounds become 0.
    if (text.empty() || text == "all" || text == "ALL" || text == "All") {
        choice.from_page = 0;
        choice.to_page = 0;
        return true;
    }
    const std::size_t dash = text.find('-');
    int from = 0;
    int to = 0;
    if (dash == std::string_view::npos) {
        if (!read_count(text, kMostPages, from)) return false;
        to = from;
    } else {
        if (!read_count(text.substr(0, dash), kMostPages, from)) return false;
        const std::string_view rest = platform::trimmed(text.substr(dash + 1));
        // An empty part behind the dash leaves to at 0, so "5-" gives from 5 and to 0; "7-3" is
        // refused because to < from.
        if (!rest.empty() && (!read_count(rest, kMostPages, to) || to < from)) return false;
    }
    choice.from_page = from;
    choice.to_page = to;
    return true;
}

bool parse_copies(std::string_view text, PageChoice& choice) {
    int copies = 0;
    // More than 999 copies, or any other refusal, leaves choice unchanged.
    if (!read_count(text, kMostCopies, copies)) return false;
    choice.copies = copies;
    return true;
}

} // namespace ko::engine
