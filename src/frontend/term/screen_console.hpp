#pragma once
// The console back end: the character-cell screen on a terminal. The screen is kept as a
// model of cells plus a copy of what the terminal shows; only changed cells are written,
// with cursor positioning and SGR attributes, bytes from 80h up in UTF-8 (Windows-1252).

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/screen/cell_renderer.hpp"
#include "engine/screen/screen.hpp"
#include "platform/unicode_text.hpp"

namespace ko::term {

using engine::ChildWindow;
using engine::Screen;
using engine::WindowRecord;

class ConsoleScreen : public Screen {
  public:
    // A screen of `columns` × `rows` cells written to `fd`; with `query_size` the cells that
    // the terminal cannot show (its size from TIOCGWINSZ) are left out.
    explicit ConsoleScreen(int fd, int columns = 80, int rows = 25, bool query_size = true);

    void screen_goto(int column, int row) override;
    void caret_hide() override;
    void caret_show() override;
    void caret_shape(int value) override;
    void caret_shape_changed() override;
    void clear_area(int column, int row, int width, int height) override;
    void clear_window() override;
    void scroll_area(int column, int row, int width, int height, int count) override;
    void reverse_on() override;
    void reverse_off() override;
    void write_text(std::string_view text, bool raw = false) override;
    // Writes `text` at the cursor as its characters when it is valid UTF-8 beyond ASCII (a
    // wide one over two cells, none cut by the right edge), else one byte a cell as
    // write_text(text, true) does.
    void write_characters(std::string_view text);
    void set_message_line(std::string_view text) override;
    // What an empty message line shows (the key hint), given the width; the message line
    // itself stays empty for the engine.
    void set_idle_hint(std::function<std::string(int width)> hint) {
        m_idle_hint = std::move(hint);
    }
    // The cursor's position and the modes on the message line, with as much of the key hint
    // as fits at its right end.
    void set_status_line(std::string_view status);
    // Paints the message line again as it was last set (a message or the status line).
    void repaint_message_line();
    std::string message_line() const override { return m_message; }
    void request_repaint(WindowRecord& record, bool erase) override;
    void set_title(WindowRecord& record, const std::string& title) override;
    ChildWindow* create_child(int number, bool hex, const std::string& title) override;
    void destroy_child(ChildWindow* child) override;
    void activate(WindowRecord& record) override;
    // Held output is written now: the program will not wait for keys for a while.
    void present() override;
    bool draws_on_present() const override { return true; }

    // A new model size (a later terminal-size follower calls it); everything is redrawn.
    void resize(int columns, int rows);
    // Writes the changed cells, the cursor and the caret to the terminal, in one write; a
    // repaint of the window asked for while output was held is drawn first.
    bool flush();
    // Writes what is drawn, leaving a held repaint undone: for the fatal path, where the text
    // may be in no state to be drawn.
    bool flush_drawn();
    // While output is held, a change is written at the next flush (the terminal front end
    // flushes when it waits for input, so the keys already typed are taken first and a
    // burst of them costs one repaint) or once a frame time has passed since the last
    // write (the progress of long work still shows).
    void hold_output(bool held);
    // Input has come after a wait: the frame time counts from now.
    void frame_started();
    // The terminal's content and caret are unknown (another program had the terminal): the
    // next flush writes everything.
    void forget_terminal_state();

    struct ScreenCell {
        std::uint8_t byte = ' ';
        std::uint8_t attribute = 0x07; // PC attribute: foreground low nibble, background high
        // A cell of a UTF-8 text: its cluster (length > 0) and width (2: a wide character,
        // whose second cell has width 0).
        std::uint8_t width = 1;
        std::uint8_t length = 0;
        char text[engine::kCellTextSize] = {};
        bool operator==(const ScreenCell& other) const {
            return byte == other.byte && attribute == other.attribute && width == other.width &&
                   length == other.length && std::memcmp(text, other.text, length) == 0;
        }
    };
    const ScreenCell& cell(int column, int row) const; // 1-based
    int cursor_column() const { return m_cursor_column; }
    int cursor_row() const { return m_cursor_row; }
    bool write_failed() const { return m_write_failed; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    // Colours: the normal, reverse and background attributes; bright swap exchanges the
    // intensity bit.
    std::uint8_t normal_attribute = 0x07;
    std::uint8_t reverse_attribute = 0x70;
    std::uint8_t background_attribute = 0x00;
    bool bright_swap = false;

  protected:
    ScreenCell& at(int column, int row); // 1-based, inside the model
    // Something changed: written now, or at the next flush while output is held.
    void changed();
    // The current window's cells at its place on the screen (render_window). While output is
    // held, the drawing waits for the flush: keys already typed each ask for a repaint, and
    // only the last one is seen. Whatever is drawn over the text area afterwards (a box, a
    // cleared or scrolled area) comes after it, as asked.
    void paint_current_window();
    void draw_held_repaint();
    // A repaint still held is not drawn (the window went away or the hex view took the area).
    void drop_held_repaint() { m_repaint_held = false; }

  private:
    void paint_message_line(std::string_view text);
    // A cell whose cluster terminals may draw over another number of cells than its own.
    bool may_draw_otherwise(const ScreenCell& cell) const;
    // A cell whose cluster begins with a mark or format character (no letter before it).
    static bool starts_with_zero_width(const ScreenCell& cell);
    // The row that begins at cell index `first` has changed and holds such a cell, now or
    // on the terminal.
    bool row_needs_whole_write(std::size_t first) const;
    std::uint8_t current_attribute() const;
    void draw_current_window();
    void put(std::uint8_t byte);
    void line_feed();

    int m_fd;
    int m_columns;
    int m_rows;
    int m_visible_columns;
    int m_visible_rows;
    bool m_utf8_terminal = platform::locale_is_utf8(); // the terminal shows UTF-8 characters
    std::vector<ScreenCell> m_cells;                   // the screen as the program wants it
    std::vector<ScreenCell> m_shown;                   // the screen as the terminal has it
    bool m_shown_valid = false;                        // false: the terminal's content is unknown
    int m_cursor_column = 1;
    int m_cursor_row = 1;
    bool m_reverse = false;
    bool m_caret_visible = false;
    int m_caret_shape = 1;
    bool m_shown_caret_visible = true;
    int m_shown_caret_shape = 0;   // 0: not set yet
    int m_shown_cursor_column = 0; // where the terminal's cursor was last put
    int m_shown_cursor_row = 0;
    std::string m_message;
    std::function<std::string(int width)> m_idle_hint;
    bool m_message_is_status = false;
    bool m_write_failed = false;
    bool m_held = false;
    bool m_repaint_held = false; // the current window is drawn at the next flush
    long long m_last_write_ms = 0;
};

} // namespace ko::term
