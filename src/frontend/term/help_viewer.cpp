// The help pages in the terminal: a page as text over the windows, its links picked with Tab
// or the arrows and followed with Enter.

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/core/window_table.hpp"
#include "engine/screen/message_line.hpp"
#include "frontend/term/help_text.hpp"
#include "frontend/term/terminal_host.hpp"

namespace ko::term {

namespace {

// Reads the whole page as bytes; it returns false only when the file cannot be opened.
bool read_page(const std::string& path, std::string& html) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    html.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Draws the page from line top into the rows between the message line and the name line, with the
// selected link reversed.
void draw(ConsoleScreen& screen, const HelpText& text, int top, int selected) {
    const int first_row = 2;
    const int rows = screen.rows() - 2; // the message line above, the name line below
    screen.clear_area(1, first_row, screen.columns(), rows);
    const std::string mark =
        selected >= 0 ? "[" + std::to_string(selected + 1) + "]" : std::string();
    for (int r = 0; r < rows; ++r) {
        const int n = top + r;
        if (n >= static_cast<int>(text.lines.size())) break;
        const std::string& line = text.lines[static_cast<std::size_t>(n)];
        screen.screen_goto(1, first_row + r);
        const std::size_t at = mark.empty() ? std::string::npos : line.find(mark);
        // A line is highlighted only if it is the selected link's recorded line and holds its
        // mark. The reversed stretch runs from the mark to the next space, covering the number and
        // the link's first word.
        if (at == std::string::npos || text.links[static_cast<std::size_t>(selected)].line != n) {
            screen.write_text(line, true);
            continue;
        }
        screen.write_text(line.substr(0, at), true);
        screen.reverse_on();
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        screen.write_text(line.substr(at, end - at), true);
        screen.reverse_off();
        screen.write_text(line.substr(end), true);
    }
    std::string status = "Help: " + (text.title.empty() ? std::string("ko") : text.title);
    status += text.links.empty() ? "  (PgUp/PgDn scroll, Esc closes)"
                                 : "  (PgUp/PgDn, Tab: next link, Enter: follow, Esc)";
    screen.set_message_line(status);
    screen.flush();
}

} // namespace

void TerminalHost::show_help(const std::string& topic, bool hex) {
    // Without a help screen or a key reader, nothing is shown.
    if (!help_screen || !read_key) return;
    ConsoleScreen& screen = *help_screen;
    // back holds the pages followed away from, for Backspace.
    std::vector<std::string> back;
    std::string page = help_page_name(topic, hex);
    while (!page.empty()) {
        std::string html;
        const std::string path = help_directory + page;
        if (!read_page(path, html)) {
            // The path is the one actually tried, so that a missing install can be found.
            engine::show_messagef("Unable to display help file %s", path.c_str());
            beep();
            break;
        }
        // One column is left unused at the right edge.
        const HelpText text = help_text(html, screen.columns() - 1);
        const int rows = screen.rows() - 2;
        // The furthest scroll puts the last line at the bottom: 50 lines on 23 rows give a last
        // top of 27. A page with no more lines than rows cannot scroll.
        const int last_top = std::max(0, static_cast<int>(text.lines.size()) - rows);
        int top = 0;
        int selected = text.links.empty() ? -1 : 0;
        std::string next;
        bool close = false;
        while (next.empty() && !close) {
            draw(screen, text, top, selected);
            const PromptKey key = read_key();
            const int links = static_cast<int>(text.links.size());
            // When the newly selected link is off screen, the view scrolls to put it two lines
            // below the top, kept within 0..last_top.
            const auto show_link = [&] {
                const int line = text.links[static_cast<std::size_t>(selected)].line;
                if (line < top || line >= top + rows)
                    top = std::min(last_top, std::max(0, line - 2));
            };
            switch (key.kind) {
            case PromptKey::up:
                top = std::max(0, top - 1);
                break;
            case PromptKey::down:
                top = std::min(last_top, top + 1);
                break;
            case PromptKey::page_up:
                top = std::max(0, top - rows);
                break;
            case PromptKey::page_down:
                top = std::min(last_top, top + rows);
                break;
            case PromptKey::home:
                top = 0;
                break;
            case PromptKey::end:
                top = last_top;
                break;
            case PromptKey::tab:
            case PromptKey::right:
                if (links > 0) {
                    // Tab and Right go round from the last link back to the first; Left goes the
                    // other way, adding links to stay non-negative.
                    selected = (selected + 1) % links;
                    show_link();
                }
                break;
            case PromptKey::left:
                if (links > 0) {
                    selected = (selected + links - 1) % links;
                    show_link();
                }
                break;
            case PromptKey::enter:
                // Only the program's own pages are followed; other links are text.
                if (selected >= 0 &&
                    !help_page_name(text.links[static_cast<std::size_t>(selected)].target, false)
                         .empty())
                    next = text.links[static_cast<std::size_t>(selected)].target;
                break;
            case PromptKey::backspace:
                if (!back.empty()) {
                    next = back.back();
                    back.pop_back();
                    page.clear(); // not pushed again
                }
                break;
            case PromptKey::text:
                if (key.character == ' ') top = std::min(last_top, top + rows);
                if (key.character == 'q' || key.character == 'Q') close = true;
                break;
            case PromptKey::escape:
            case PromptKey::ended:
                close = true;
                break;
            default:
                break;
            }
        }
        // Esc, q or the end of input leave the whole viewer, not just the page.
        if (close) break;
        // The current page goes on the back stack only when another page was followed, not after a
        // Backspace cleared it.
        if (!page.empty()) back.push_back(page);
        // next passes through help_page_name again before loading; an empty name ends the loop.
        page = help_page_name(next, false);
    }
    // The windows under the help are redrawn once the viewer closes, also after a page failed to
    // load.
    engine::repaint_all();
}

} // namespace ko::term
