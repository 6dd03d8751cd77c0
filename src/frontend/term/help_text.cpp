/*
 * Lays out an HTML help page as wrapped text lines. help_text walks the page one character at a
 * time, gathering words and acting on tags, and hands each finished word to a Builder. The Builder
 * holds the line being built and wraps at its width, with a hanging indent for list items and
 * definitions. Words inside the title go to HelpText.title instead. Each link becomes a "[n]" mark
 * joined to its first word and is recorded with a provisional line, which a pass after wrapping
 * moves to the line where the mark ended up.
 */
#include "frontend/term/help_text.hpp"

#include <cctype>

namespace ko::term {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of attribute `name` inside a tag's text, or "".
std::string attribute(std::string_view tag, std::string_view name) {
    // The name is found in a lowercased copy, but the value is cut from the original tag, so the
    // value keeps its case.
    const std::string low = lower(tag);
    const std::size_t at = low.find(std::string(name) + "=");
    if (at == std::string::npos) return {};
    std::size_t begin = at + name.size() + 1;
    if (begin >= tag.size()) return {};
    const char quote = tag[begin];
    if (quote == '"' || quote == '\'') {
        // Without a closing quote, the value runs to the end of the tag.
        const std::size_t end = tag.find(quote, begin + 1);
        return std::string(tag.substr(begin + 1, end == std::string::npos ? end : end - begin - 1));
    }
    // An unquoted value ends at white space or '>'.
    std::size_t end = begin;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) &&
           tag[end] != '>')
        ++end;
    return std::string(tag.substr(begin, end - begin));
}

struct Builder {
    // help_text raises any width under 20 to 20.
    int width = 20;
    HelpText text;
    std::string line;
    bool pre = false;
    bool space_pending = false;
    // The indent of the lines a list item or a definition wraps onto, so that they stay under
    // its text; empty outside them.
    std::string hanging;
    std::size_t line_start = 0; // the indent at the start of `line`, before its first word

    void flush() {
        text.lines.push_back(line);
        line.clear();
        line_start = 0;
        space_pending = false;
    }
    // Adds a blank line only when the last line is not already blank, so a run of block tags
    // leaves a single gap. It also ends any hanging indent.
    void end_paragraph() {
        if (!line.empty()) flush();
        hanging.clear();
        if (!text.lines.empty() && !text.lines.back().empty()) text.lines.emplace_back();
    }
    // Starts a line with `indent` (a definition's text).
    void indent(const std::string& indent) {
        line = indent;
        line_start = indent.size();
    }
    // A word is wrapped only when the line already holds one, so a word wider than the width
    // stands alone on an over-long line. At width 20, the line "hello world" (11) with a space
    // pending and the word "wrapping!" needs 12 + 9 = 21 > 20, so the line is flushed and the word
    // starts the next line, behind the hanging indent.
    void word(const std::string& w) {
        if (w.empty()) return;
        const bool words = line.size() > line_start; // the line has a word already
        const std::size_t needed = line.size() + (space_pending && words ? 1 : 0);
        if (words && static_cast<int>(needed + w.size()) > width) flush();
        if (line.empty() && !hanging.empty()) indent(hanging);
        if (space_pending && line.size() > line_start) line += ' ';
        space_pending = false;
        line += w;
    }
    // The index the line being built will get once it is flushed.
    int current_line() const { return static_cast<int>(text.lines.size()); }
};

// An '&' that starts none of the five names is kept as a plain '&', and what follows is read as
// text. The result goes into the current word, so &nbsp; joins its neighbours into one word
// instead of letting the line wrap there.
void decode_entity(std::string_view html, std::size_t& i, std::string& out) {
    static constexpr struct {
        const char* name;
        char c;
    } kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
    for (const auto& e : kEntities) {
        const std::string_view name(e.name);
        if (html.substr(i, name.size()) == name) {
            out += e.c;
            i += name.size();
            return;
        }
    }
    out += '&';
    ++i;
}

} // namespace

HelpText help_text(std::string_view html, int width) {
    Builder b;
    b.width = width < 20 ? 20 : width;
    std::string word;
    bool in_title = false;
    const auto end_word = [&] {
        if (in_title) {
            if (!word.empty() && !b.text.title.empty()) b.text.title += ' ';
            b.text.title += word;
        } else {
            b.word(word);
        }
        word.clear();
    };
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const std::size_t close = html.find('>', i);
            // An unclosed '<' ends the page, and the text after it is dropped.
            if (close == std::string_view::npos) break;
            const std::string_view tag = html.substr(i + 1, close - i - 1);
            i = close + 1;
            // The name runs to the first blank or '/' after its first character, so "br/" gives
            // "br" while "/p" keeps its slash.
            std::string name = lower(tag.substr(0, tag.find_first_of(" \t\r\n/", 1)));
            if (name.rfind("!--", 0) == 0) {
                // The search restarts at the '<', so a comment holding a '>' is skipped up to its
                // "-->" rather than ending at that '>'.
                const std::size_t end = html.find("-->", i - 1 - tag.size());
                i = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            // A tag ends the word before it, which also sends a pending link mark on its way.
            end_word();
            if (name == "title") in_title = true;
            if (name == "/title") in_title = false;
            if (name == "br") {
                b.flush();
            } else if (name == "p" || name == "/p" || name == "div" || name == "/div" ||
                       name == "tr" || name == "table" || name == "/table" || name == "ul" ||
                       name == "/ul" || name == "dl" || name == "/dl" ||
                       (name.size() == 2 && name[0] == 'h' && std::isdigit(name[1]) != 0) ||
                       (name.size() == 3 && name[1] == 'h' && std::isdigit(name[2]) != 0)) {
                // The last two tests take heading tags such as h2 and /h2.
                b.end_paragraph();
            } else if (name == "li" || name == "dt") {
                // An li line starts with "-" and a dt line with nothing, since word ignores an
                // empty word. The pending space puts one blank after the dash.
                if (!b.line.empty()) b.flush();
                b.hanging.clear();
                b.word(name == "li" ? "-" : "");
                b.space_pending = true;
                // An item's wrapped lines stand under its text, behind the "- ".
                if (name == "li") b.hanging = "  ";
            } else if (name == "dd") {
                if (!b.line.empty()) b.flush();
                b.hanging = "    ";
                b.indent(b.hanging);
            } else if (name == "td" || name == "th") {
                // Cells after the first on a line are separated by " | ".
                b.space_pending = true;
                if (!b.line.empty()) b.word("|");
                b.space_pending = true;
            } else if (name == "pre") {
                b.end_paragraph();
                b.pre = true;
            } else if (name == "/pre") {
                if (!b.line.empty()) b.flush();
                b.pre = false;
                b.end_paragraph();
            } else if (name == "a") {
                std::string target = attribute(tag, "href");
                target = target.substr(0, target.find('#'));
                if (!target.empty()) {
                    b.text.links.push_back({target, b.current_line()});
                    // The mark goes into the current word, so text that follows without a space
                    // joins it, as in "[1]see".
                    word = "[" + std::to_string(b.text.links.size()) + "]";
                    // The number stays with the first word of the link.
                    b.space_pending = b.space_pending || !b.line.empty();
                }
            }
            continue;
        }
        // Inside pre, text skips wrapping: characters collect in word, and each newline appends it
        // to the line directly and flushes. Carriage returns are dropped.
        if (b.pre && !in_title) {
            if (c == '\n') {
                b.line += word;
                word.clear();
                b.flush();
            } else if (c == '&') {
                decode_entity(html, i, word);
                continue;
            } else if (c != '\r') {
                word += c;
            }
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            end_word();
            b.space_pending = true;
            ++i;
            continue;
        }
        if (c == '&') {
            decode_entity(html, i, word);
            continue;
        }
        word += c;
        ++i;
    }
    end_word();
    if (!b.line.empty()) b.flush();
    // A link's line is where its number ended up after wrapping.
    for (HelpLink& link : b.text.links) {
        // Link n is found again by its mark. Wrapping only pushes text later, so the search starts
        // at the provisional line.
        const std::string mark = "[" + std::to_string(&link - b.text.links.data() + 1) + "]";
        for (int n = link.line; n < static_cast<int>(b.text.lines.size()); ++n)
            if (b.text.lines[static_cast<std::size_t>(n)].find(mark) != std::string::npos) {
                link.line = n;
                break;
            }
    }
    // Trailing blank lines left by end_paragraph are removed.
    while (!b.text.lines.empty() && b.text.lines.back().empty())
        b.text.lines.pop_back();
    return b.text;
}

} // namespace ko::term
