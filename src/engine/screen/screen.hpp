#pragma once
// The character-cell screen the engine writes to, with its back ends: the window back end
// (each window record has a child window that paints itself from the engine's view), the
// console back end (a terminal) and the headless back end (tests and the script runner).
// Screen positions are 1-based; row 1 is the message line, the text rows of a window start
// at its origin row + 1.

#include <string>
#include <string_view>

namespace ko::engine {

struct WindowRecord;

// What a child window does for the engine. The front end implements it for its text and
// hex windows; calls are synchronous.
class ChildWindow {
  public:
    virtual ~ChildWindow() = default;
    // Places the caret on a cell of the view, both 0-based (row −1 is the message line).
    virtual void place_caret(int column0, int row0) = 0;
    virtual void hide_caret() = 0;
    virtual void show_caret() = 0;
    // The typing mode changed: the caret is made anew with the size of the mode.
    virtual void caret_shape_changed() = 0;
    // The window paints itself again soon; `erase` asks for the background too.
    virtual void request_repaint(bool erase) = 0;
    virtual void set_title(const std::string& title) = 0;
    // Brings the window to the top and gives it the focus.
    virtual void activate() = 0;
    // The user asked to close the window: the child runs the engine's quit step
    // (quit_file_step) unless it is busy; true when the window was closed.
    virtual bool close_request() = 0;
};

class Screen {
  public:
    virtual ~Screen() = default;

    virtual void screen_goto(int column, int row) = 0;
    virtual void caret_hide() = 0;
    virtual void caret_show() = 0;
    // Shape value: 1 normal, 2 insert, 3 replace.
    virtual void caret_shape(int value) = 0;
    // Sent after the typing mode was toggled.
    virtual void caret_shape_changed() = 0;

    // Console-only operations; the window back end has nothing to do for them.
    virtual void clear_area(int /*column*/, int /*row*/, int /*width*/, int /*height*/) {}
    virtual void clear_window() {}
    // Moves the rectangle up (count > 0) or down (count < 0) and clears the uncovered rows.
    virtual void scroll_area(int /*column*/, int /*row*/, int /*width*/, int /*height*/,
                             int /*count*/) {}
    virtual void reverse_on() {}
    virtual void reverse_off() {}
    // Writes at the cursor; BS, LF and CR act unless `raw` is set.
    virtual void write_text(std::string_view /*text*/, bool /*raw*/ = false) {}

    // The message line (status bar part 0 in window mode, screen row 1 in the console).
    virtual void set_message_line(std::string_view text) = 0;
    virtual std::string message_line() const = 0;

    // Repaint of a window record's view.
    virtual void request_repaint(WindowRecord& record, bool erase) = 0;
    virtual void set_title(WindowRecord& record, const std::string& title) = 0;
    // Makes the child window of record `number` (class "ko ASCII Child" or "ko HEX Child")
    // titled `title`; returns it, or null when none can be made (the console has none).
    virtual ChildWindow* create_child(int number, bool hex, const std::string& title) = 0;
    // The child window of a closed record goes away.
    virtual void destroy_child(ChildWindow* child) = 0;
    // Brings the record's window to the top.
    virtual void activate(WindowRecord& record) = 0;
    // The menu check marks follow the toggles (print wrap, block kind, …).
    virtual void update_check_marks() {}
    // What was drawn so far reaches the user now: work that keeps the program from waiting
    // for keys follows. A back end that holds its output until it waits writes it here.
    virtual void present() {}
    // True when present() puts what is drawn before the user at once: a big file's first
    // screen is then shown while the rest of it is still being read.
    virtual bool draws_on_present() const { return false; }

    // The hex editor's window (engine/hex_session.hpp renders its cells with
    // render_hex_window): opened titled with the file name when the hex loop starts, painted
    // again when the view changed, the caret put on a cell of the 80-column layout before each
    // key, and closed when the loop ends. A back end without a hex window ignores them.
    // True when this back end draws the hex view; FORMAT_H is refused where it does not.
    virtual bool shows_hex_view() const { return false; }
    virtual void open_hex_view(const std::string& /*title*/) {}
    virtual void repaint_hex_view() {}
    virtual void place_hex_caret(int /*layout_column*/, int /*layout_line*/) {}
    virtual void close_hex_view() {}
};

// The operations of the installed screen (nothing happens when none is installed).
void screen_goto(int column, int row);
void caret_hide();
void caret_show();
void caret_shape(int value);
void caret_shape_changed();
void clear_area(int column, int row, int width, int height);
void clear_window();
void scroll_area(int column, int row, int width, int height, int count);
void reverse_on();
void reverse_off();
void write_text(std::string_view text, bool raw = false);
void present();

// The window back end: the caret operations go to the child window of the current record.
// The front end derives from it and adds the frame's status bar and child creation.
class WindowScreen : public Screen {
  public:
    void screen_goto(int column, int row) override;
    void caret_hide() override;
    void caret_show() override;
    void caret_shape(int value) override;
    void caret_shape_changed() override;
    void request_repaint(WindowRecord& record, bool erase) override;
    void set_title(WindowRecord& record, const std::string& title) override;
    void activate(WindowRecord& record) override;
};

} // namespace ko::engine
