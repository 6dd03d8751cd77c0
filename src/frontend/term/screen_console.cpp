#include "frontend/term/screen_console.hpp"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/ansi_glyphs.hpp"
#include "engine/screen/cell_renderer.hpp"
#include "platform/fd_io.hpp"
#include "platform/raw_terminal.hpp"
#include "platform/text_fit.hpp"
#include "platform/unicode_text.hpp"

namespace ko::term {

using namespace ko::engine;

namespace {

constexpr long long kFrameMs = 40; // held output is written at least this often

long long monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

constexpr std::uint8_t kIntensity = 0x08;
// PC colour numbers (blue = 1, red = 4) in the order of the terminal's colours (red = 1).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The plain colours (light grey on black, and its reverse) are the terminal's own: its
// default foreground and background, and reverse video of them, so that a light or dark
// theme stays as the user chose it. A coloured character on black (a changed hex byte in
// red) keeps its colour on the terminal's background. Other colours (control characters,
// colours set by an option) are written as they are.
constexpr std::uint8_t kPlain = 0x07;
constexpr std::uint8_t kPlainReverse = 0x70;

void append_sgr(std::string& out, std::uint8_t attribute) {
    if (attribute == kPlain) {
        out += "\x1b[0;39;49m";
        return;
    }
    if (attribute == kPlainReverse) {
        out += "\x1b[0;7m";
        return;
    }
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x0F;
    // Black, grey and white text needs its black background to stay readable.
    const bool own_background = background == 0 && foreground != 0 && (foreground & 7) != 7;
    char buffer[32];
    std::snprintf(
        buffer, sizeof buffer, "\x1b[0;%d;%dm",
        (foreground & kIntensity ? 90 : 30) + kPcToAnsi[foreground & 7],
        own_background ? 49 : (background & kIntensity ? 100 : 40) + kPcToAnsi[background & 7]);
    out += buffer;
}

// The colours of the marks drawn over the text, in the 16 colours every terminal has: a search
// hit black on yellow, the hit at the caret black on bright yellow, the matching bracket black
// on cyan; the line numbers in yellow. 0: the face is drawn as text.
std::uint8_t mark_attribute(Face face) {
    switch (face) {
    case Face::search_hit:
        return 0x60;
    case Face::current_hit:
        return 0xE0;
    case Face::bracket:
        return 0x30;
    case Face::line_number: // yellow on the terminal's background, the caret's line bright
        return 0x06;
    case Face::current_line_number:
        return 0x0E;
    // The colours of a language, on the terminal's own background, readable on a light one
    // and a dark one alike.
    case Face::keyword:
    case Face::preprocessor:
        return 0x05; // magenta
    case Face::type:
    case Face::tag:
        return 0x02; // green
    case Face::string:
        return 0x04; // red
    case Face::comment:
        return 0x08; // grey
    case Face::number:
    case Face::constant:
    case Face::builtin:
        return 0x06; // yellow
    case Face::function:
    case Face::link:
        return 0x01; // blue
    case Face::attribute:
    case Face::heading:
        return 0x03; // cyan
    default:
        return 0;
    }
}

void append_goto(std::string& out, int column, int row) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "\x1b[%d;%dH", row, column);
    out += buffer;
}

// Caret shapes as the terminal draws them: normal = the terminal's default, insert = an
// underline (the insert caret is low), replace = a block.
int decscusr_for(int shape) {
    switch (shape) {
    case 2:
        return 4;
    case 3:
        return 2;
    default:
        return 0;
    }
}

} // namespace

ConsoleScreen::ConsoleScreen(int fd, int columns, int rows, bool query_size)
    : m_fd(fd), m_columns(columns), m_rows(rows), m_visible_columns(columns), m_visible_rows(rows) {
    if (query_size) {
        int shown_columns = 0;
        int shown_rows = 0;
        if (platform::terminal_size(fd, shown_columns, shown_rows)) {
            m_visible_columns = std::min(columns, shown_columns);
            m_visible_rows = std::min(rows, shown_rows);
        }
    }
    m_cells.assign(static_cast<std::size_t>(m_columns * m_rows), ScreenCell{});
    m_shown = m_cells;
}

void ConsoleScreen::resize(int columns, int rows) {
    m_columns = std::max(columns, 1);
    m_rows = std::max(rows, 1);
    m_visible_columns = m_columns;
    m_visible_rows = m_rows;
    m_cells.assign(static_cast<std::size_t>(m_columns * m_rows), ScreenCell{});
    m_shown = m_cells;
    m_shown_valid = false;
    m_cursor_column = std::min(m_cursor_column, m_columns);
    m_cursor_row = std::min(m_cursor_row, m_rows);
}

void ConsoleScreen::forget_terminal_state() {
    m_shown_valid = false;
    m_shown_caret_shape = 0;
    m_shown_caret_visible = true; // as restore_terminal leaves it
    m_shown_cursor_column = 0;
    m_shown_cursor_row = 0;
}

ConsoleScreen::ScreenCell& ConsoleScreen::at(int column, int row) {
    return m_cells[static_cast<std::size_t>((row - 1) * m_columns + (column - 1))];
}

const ConsoleScreen::ScreenCell& ConsoleScreen::cell(int column, int row) const {
    return m_cells[static_cast<std::size_t>((row - 1) * m_columns + (column - 1))];
}

std::uint8_t ConsoleScreen::current_attribute() const {
    std::uint8_t attribute = static_cast<std::uint8_t>(
        (m_reverse ? reverse_attribute : normal_attribute) | background_attribute);
    if (bright_swap) attribute ^= kIntensity;
    return attribute;
}

bool ConsoleScreen::flush() {
    draw_held_repaint();
    return flush_drawn();
}

void ConsoleScreen::draw_held_repaint() {
    if (!m_repaint_held) return;
    m_repaint_held = false;
    // All windows may have closed since the repaint was asked for.
    if (current_record() > 0 && engine::engine().values.list) draw_current_window();
}

bool ConsoleScreen::may_draw_otherwise(const ScreenCell& cell) const {
    return m_utf8_terminal && cell.length > 1 &&
           platform::terminal_width_may_differ(std::string_view(cell.text, cell.length));
}

bool ConsoleScreen::starts_with_zero_width(const ScreenCell& cell) {
    std::size_t length = 0;
    const std::string_view text(cell.text, cell.length);
    return !text.empty() &&
           platform::code_point_width(platform::code_point_at(text, 0, length)) == 0;
}

bool ConsoleScreen::row_needs_whole_write(std::size_t first) const {
    const std::size_t end = first + static_cast<std::size_t>(m_visible_columns);
    if (std::equal(m_cells.begin() + static_cast<std::ptrdiff_t>(first),
                   m_cells.begin() + static_cast<std::ptrdiff_t>(end),
                   m_shown.begin() + static_cast<std::ptrdiff_t>(first)))
        return false;
    for (std::size_t i = first; i < end; ++i)
        if (may_draw_otherwise(m_cells[i]) || may_draw_otherwise(m_shown[i])) return true;
    return false;
}

bool ConsoleScreen::flush_drawn() {
    // After the terminal was given back (the emergency save on a stop signal reports on the
    // shell's screen), the editor's screen is drawn no more.
    const platform::TerminalState& terminal = platform::terminal_state();
    if (terminal.given_back && m_fd == terminal.output_fd) return true;
    std::string out;
    if (!m_shown_valid) {
        out += "\x1b[0m\x1b[2J";
        std::fill(m_shown.begin(), m_shown.end(), ScreenCell{' ', 0x07});
        m_shown_valid = true;
        // The terminal's blank cells are in its default colours, which a cell must not match.
        for (ScreenCell& c : m_shown)
            c.attribute = 0xFF;
    }
    int last_attribute = -1;
    int out_column = -1;
    int out_row = -1;
    for (int row = 1; row <= m_visible_rows; ++row) {
        const std::size_t first = static_cast<std::size_t>((row - 1) * m_columns);
        // A wide character covers its neighbour on the terminal: once a cell of a row that
        // holds or held one changes, the rest of the row is written again. A cluster that
        // the terminal may draw wider than its cells spills into the cells after it, and is
        // spilt into by a change of the cell after it: such a row is written whole.
        bool rest_of_row = row_needs_whole_write(first);
        for (int column = 1; column <= m_visible_columns; ++column) {
            const std::size_t i = first + static_cast<std::size_t>(column - 1);
            const ScreenCell& want = m_cells[i];
            if (!rest_of_row && want == m_shown[i]) continue;
            if (want.width != 1 || m_shown[i].width != 1 ||
                (column < m_visible_columns &&
                 (m_cells[i + 1].width != 1 || m_shown[i + 1].width != 1)))
                rest_of_row = true;
            m_shown[i] = want;
            if (want.width == 0) continue; // drawn with the wide character before it
            if (out_row != row || out_column != column) append_goto(out, column, row);
            if (want.attribute != last_attribute) {
                append_sgr(out, want.attribute);
                last_attribute = want.attribute;
            }
            int advance = 1;
            bool known_advance = true; // where the terminal's cursor is after the cell
            if (want.length == 0) {
                out += cp1252_to_utf8(want.byte);
            } else if (!m_utf8_terminal) {
                // A terminal that cannot show the character gets one "?" a cell.
                advance = want.width == 2 ? 2 : 1;
                out.append(static_cast<std::size_t>(advance), '?');
            } else if (want.width == 2 && column == m_visible_columns) {
                out += '>'; // no room for the second cell
            } else if (may_draw_otherwise(want)) {
                // Blanks first, so a terminal that draws the cluster narrower shows no old
                // cell beside it; the next cell is then placed by position, not by the
                // terminal's own advance over the cluster. Marks with no letter go on the
                // blank (a terminal puts them on the cell before the cursor).
                out.append(want.width == 2 ? 2u : 1u, ' ');
                if (!starts_with_zero_width(want)) append_goto(out, column, row);
                out.append(want.text, want.length);
                known_advance = false;
            } else {
                out.append(want.text, want.length);
                advance = want.width == 2 ? 2 : 1;
            }
            out_row = row;
            out_column = known_advance ? column + advance : -1;
        }
    }
    if (last_attribute != -1) out += "\x1b[0m";
    if (m_caret_shape != m_shown_caret_shape) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\x1b[%d q", decscusr_for(m_caret_shape));
        out += buffer;
        m_shown_caret_shape = m_caret_shape;
    }
    const int cursor_column = std::min(m_cursor_column, m_visible_columns);
    const int cursor_row = std::min(m_cursor_row, m_visible_rows);
    if (!out.empty() || cursor_column != m_shown_cursor_column ||
        cursor_row != m_shown_cursor_row) {
        append_goto(out, cursor_column, cursor_row);
        m_shown_cursor_column = cursor_column;
        m_shown_cursor_row = cursor_row;
    }
    if (m_caret_visible != m_shown_caret_visible) {
        out += m_caret_visible ? "\x1b[?25h" : "\x1b[?25l";
        m_shown_caret_visible = m_caret_visible;
    }
    if (m_held) m_last_write_ms = monotonic_ms();
    if (out.empty()) return true;
    if (!platform::write_all(m_fd, out)) {
        m_write_failed = true;
        return false;
    }
    return true;
}

void ConsoleScreen::present() {
    flush();
}

void ConsoleScreen::hold_output(bool held) {
    m_held = held;
    m_last_write_ms = monotonic_ms();
}

void ConsoleScreen::frame_started() {
    m_last_write_ms = monotonic_ms();
}

void ConsoleScreen::changed() {
    // A frame written in the middle of a command shows the cells drawn so far: the text may
    // be half changed, so a held repaint waits for the command's end.
    if (!m_held || monotonic_ms() - m_last_write_ms >= kFrameMs) flush_drawn();
}

void ConsoleScreen::screen_goto(int column, int row) {
    m_cursor_column = std::clamp(column, 1, m_columns);
    m_cursor_row = std::clamp(row, 1, m_rows);
    changed();
}

void ConsoleScreen::caret_hide() {
    m_caret_visible = false;
    changed();
}

void ConsoleScreen::caret_show() {
    m_caret_visible = true;
    changed();
}

void ConsoleScreen::caret_shape(int value) {
    m_caret_shape = value;
    changed();
}

void ConsoleScreen::caret_shape_changed() {}

void ConsoleScreen::clear_area(int column, int row, int width, int height) {
    draw_held_repaint();
    const ScreenCell blank{' ', static_cast<std::uint8_t>(normal_attribute | background_attribute)};
    for (int r = std::max(row, 1); r < row + height && r <= m_rows; ++r) {
        for (int c = std::max(column, 1); c < column + width && c <= m_columns; ++c)
            at(c, r) = blank;
    }
    changed();
}

void ConsoleScreen::clear_window() {
    clear_area(1, 1, m_columns, m_rows);
    screen_goto(1, 1);
}

void ConsoleScreen::scroll_area(int column, int row, int width, int height, int count) {
    draw_held_repaint();
    const int first_column = std::max(column, 1);
    const int last_column = std::min(column + width - 1, m_columns);
    const int first_row = std::max(row, 1);
    const int last_row = std::min(row + height - 1, m_rows);
    const int rows = last_row - first_row + 1;
    if (rows <= 0 || first_column > last_column || count == 0) return;
    const int shift = std::min(count < 0 ? -count : count, rows);
    const ScreenCell blank{' ', static_cast<std::uint8_t>(normal_attribute | background_attribute)};
    for (int i = 0; i < rows; ++i) {
        // Up: fill from the top; down: from the bottom, so no row is read after it is written.
        const int target = count > 0 ? first_row + i : last_row - i;
        const int source = count > 0 ? target + shift : target - shift;
        for (int c = first_column; c <= last_column; ++c) {
            const bool inside = source >= first_row && source <= last_row;
            at(c, target) = inside ? at(c, source) : blank;
        }
    }
    changed();
}

void ConsoleScreen::reverse_on() {
    m_reverse = true;
}

void ConsoleScreen::reverse_off() {
    m_reverse = false;
}

void ConsoleScreen::line_feed() {
    if (m_cursor_row < m_rows) {
        ++m_cursor_row;
        return;
    }
    scroll_area(1, 1, m_columns, m_rows, 1);
}

void ConsoleScreen::put(std::uint8_t byte) {
    at(m_cursor_column, m_cursor_row) = {byte, current_attribute()};
    if (++m_cursor_column > m_columns) {
        m_cursor_column = 1;
        line_feed();
    }
}

void ConsoleScreen::write_text(std::string_view text, bool raw) {
    draw_held_repaint();
    for (const char ch : text) {
        const auto byte = static_cast<std::uint8_t>(ch);
        if (!raw && byte == '\b') {
            m_cursor_column = std::max(m_cursor_column - 1, 1);
        } else if (!raw && byte == '\n') {
            line_feed();
        } else if (!raw && byte == '\r') {
            m_cursor_column = 1;
        } else {
            put(byte);
        }
    }
    changed();
}

void ConsoleScreen::write_characters(std::string_view text) {
    if (platform::is_ascii(text) || !platform::is_valid_utf8(text)) {
        write_text(text, true);
        return;
    }
    draw_held_repaint();
    const std::uint8_t attribute = current_attribute();
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = platform::next_cluster(text, i);
        if (end - i == 1 && static_cast<unsigned char>(text[i]) < 0x80) {
            put(static_cast<std::uint8_t>(text[i]));
            i = end;
            continue;
        }
        const int width = std::max(platform::cluster_width(text, i, end), 1);
        if (m_cursor_column + width - 1 > m_columns) break;
        const Cell shown = engine::cluster_cell(text.substr(i, end - i), width);
        ScreenCell& first = at(m_cursor_column, m_cursor_row);
        first = {shown.byte, attribute, shown.width, shown.length, {}};
        std::memcpy(first.text, shown.text, shown.length);
        if (width == 2) at(m_cursor_column + 1, m_cursor_row) = {' ', attribute, 0, 0, {}};
        m_cursor_column += width;
        if (m_cursor_column > m_columns) {
            m_cursor_column = 1;
            line_feed();
        }
        i = end;
    }
    changed();
}

void ConsoleScreen::set_status_line(std::string_view status) {
    constexpr int kGap = 2;
    const int room = m_columns - static_cast<int>(status.size()) - kGap;
    const std::string hint = m_idle_hint && room > 0 ? m_idle_hint(room) : std::string();
    std::string line(status);
    if (!hint.empty()) {
        line.resize(static_cast<std::size_t>(m_columns) - hint.size(), ' ');
        line += hint;
    }
    paint_message_line(line);
    m_message = std::string(status);
    m_message_is_status = true;
}

void ConsoleScreen::repaint_message_line() {
    const std::string message = m_message;
    if (m_message_is_status)
        set_status_line(message);
    else
        set_message_line(message);
}

void ConsoleScreen::set_message_line(std::string_view text) {
    const std::string hint = text.empty() && m_idle_hint ? m_idle_hint(m_columns) : std::string();
    paint_message_line(hint.empty() ? text : std::string_view(hint));
    m_message = std::string(text);
    m_message_is_status = false;
}

void ConsoleScreen::paint_message_line(std::string_view whole) {
    // A message too long for the terminal that quotes a file name loses its middle: its start
    // and the end of the name stay in sight.
    const std::string fitted = platform::fit_message(whole, static_cast<std::size_t>(m_columns));
    const std::string_view text = fitted;
    const int column = m_cursor_column;
    const int row = m_cursor_row;
    const bool reverse = m_reverse;
    m_reverse = true;
    const std::uint8_t attribute = current_attribute();
    // The line carries file names and quotes of UTF-8 texts (UTF-8) as well as bytes of 8-bit
    // texts (Windows-1252): a line that is valid UTF-8 beyond ASCII shows its characters, any
    // other one byte a cell, as the window's status bar does.
    int c = 1;
    if (!platform::is_ascii(text) && platform::is_valid_utf8(text)) {
        for (std::size_t i = 0; i < text.size() && c <= m_columns;) {
            const std::size_t end = platform::next_cluster(text, i);
            if (end - i == 1 && static_cast<unsigned char>(text[i]) < 0x80) {
                at(c++, 1) = {static_cast<std::uint8_t>(text[i]), attribute};
                i = end;
                continue;
            }
            const int width = std::max(platform::cluster_width(text, i, end), 1);
            if (c + width - 1 > m_columns) break;
            const Cell shown = engine::cluster_cell(text.substr(i, end - i), width);
            ScreenCell& first = at(c, 1);
            first = {shown.byte, attribute, shown.width, shown.length, {}};
            std::memcpy(first.text, shown.text, shown.length);
            if (width == 2) {
                ScreenCell& second = at(c + 1, 1);
                second = {' ', attribute, 0, 0, {}};
            }
            c += width;
            i = end;
        }
    } else {
        for (; c <= m_columns && static_cast<std::size_t>(c) <= text.size(); ++c)
            at(c, 1) = {static_cast<std::uint8_t>(text[static_cast<std::size_t>(c - 1)]),
                        attribute};
    }
    for (; c <= m_columns; ++c)
        at(c, 1) = {' ', attribute};
    m_reverse = reverse;
    m_cursor_column = column;
    m_cursor_row = row;
    changed();
}

void ConsoleScreen::paint_current_window() {
    if (m_held) {
        m_repaint_held = true;
        return;
    }
    draw_current_window();
    changed();
}

void ConsoleScreen::draw_current_window() {
    const EngineValues& v = engine::engine().values;
    const std::vector<std::vector<Cell>> rows = render_window();
    const auto block = static_cast<std::uint8_t>(reverse_attribute | background_attribute);
    const auto normal = static_cast<std::uint8_t>(normal_attribute | background_attribute);
    // Control characters: the run's colours swapped, the text made bright.
    const auto control =
        static_cast<std::uint8_t>(((normal & 0x0F) << 4) | ((normal >> 4) | kIntensity));
    const auto block_control =
        static_cast<std::uint8_t>(((block & 0x0F) << 4) | ((block >> 4) | kIntensity));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int screen_row = v.origin_row + 1 + static_cast<int>(r);
        if (screen_row > m_rows) break;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const int screen_column = v.origin_column + 1 + static_cast<int>(c);
            if (screen_column > m_columns) break;
            const Cell& cell = rows[r][c];
            std::uint8_t attribute = normal;
            if (cell.face == Face::control) {
                attribute = cell.block ? block_control : control;
            } else if (cell.block) {
                attribute = block;
            } else if (const std::uint8_t marked = mark_attribute(cell.face); marked != 0) {
                attribute = marked;
            }
            ScreenCell& shown = at(screen_column, screen_row);
            shown.byte = cell.byte;
            shown.attribute = attribute;
            shown.width = cell.width;
            shown.length = cell.length;
            std::memcpy(shown.text, cell.text, cell.length);
        }
    }
}

void ConsoleScreen::request_repaint(WindowRecord& record, bool /*erase*/) {
    if (current_record() > 0 && &record == &engine::engine().windows[current_record()]) {
        paint_current_window();
    }
}

void ConsoleScreen::set_title(WindowRecord& /*record*/, const std::string& /*title*/) {}

ChildWindow* ConsoleScreen::create_child(int number, bool /*hex*/, const std::string& /*title*/) {
    // The console has one window below the message line: all columns, the other rows.
    set_window_size(number, m_columns + 1, m_rows - 1);
    return nullptr;
}

void ConsoleScreen::destroy_child(ChildWindow* /*child*/) {
    drop_held_repaint();
}

void ConsoleScreen::activate(WindowRecord& /*record*/) {}

} // namespace ko::term
