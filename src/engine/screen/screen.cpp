/*
 * Forwards the engine's screen operations to the installed Screen, and does nothing when no screen
 * is installed. The window back end handles caret and window calls by passing them to a child
 * window. The caret free functions first store visibility and shape in the engine's caret state,
 * so that state changes even without a screen. WindowScreen finds its child through the current
 * record. When the record number is 0 or less, or the record has no child, the call is dropped.
 */
#include "engine/screen/screen.hpp"

#include "engine/core/engine_state.hpp"

namespace ko::engine {

namespace {

// Gives null when the current record number is not positive; a record whose child is null also
// gives null.
ChildWindow* current_child() {
    const int number = current_record();
    return number > 0 ? engine().windows[number].child : nullptr;
}

} // namespace

void screen_goto(int column, int row) {
    if (Screen* s = engine().screen) s->screen_goto(column, row);
}
void caret_hide() {
    // The engine's state is set before the screen is called, so it stays right when no screen is
    // installed.
    engine().caret.visible = false;
    if (Screen* s = engine().screen) s->caret_hide();
}
void caret_show() {
    engine().caret.visible = true;
    if (Screen* s = engine().screen) s->caret_show();
}
void caret_shape(int value) {
    // Stored first because WindowScreen ignores the value and its child windows read the shape
    // from this state.
    engine().caret.shape = value;
    if (Screen* s = engine().screen) s->caret_shape(value);
}
void caret_shape_changed() {
    if (Screen* s = engine().screen) s->caret_shape_changed();
}
void present() {
    if (Screen* s = engine().screen) s->present();
}
void clear_area(int column, int row, int width, int height) {
    if (Screen* s = engine().screen) s->clear_area(column, row, width, height);
}
void clear_window() {
    if (Screen* s = engine().screen) s->clear_window();
}
void scroll_area(int column, int row, int width, int height, int count) {
    if (Screen* s = engine().screen) s->scroll_area(column, row, width, height, count);
}
void reverse_on() {
    if (Screen* s = engine().screen) s->reverse_on();
}
void reverse_off() {
    if (Screen* s = engine().screen) s->reverse_off();
}
void write_text(std::string_view text, bool raw) {
    if (Screen* s = engine().screen) s->write_text(text, raw);
}

// The child window counts cells of its view from 0 and has no message line, so the
// screen position (column, row) is the cell (column − 1, row − 2).
void WindowScreen::screen_goto(int column, int row) {
    // Example: screen position (1, 2), the first text row, becomes cell (0, 0); position (5, 1) on
    // the message line becomes (4, −1).
    if (ChildWindow* child = current_child()) child->place_caret(column - 1, row - 2);
}
void WindowScreen::caret_hide() {
    if (ChildWindow* child = current_child()) child->hide_caret();
}
void WindowScreen::caret_show() {
    if (ChildWindow* child = current_child()) child->show_caret();
}
void WindowScreen::caret_shape(int /*value*/) {
    // The child window reads the shape from the engine's caret state when it needs it.
}
void WindowScreen::caret_shape_changed() {
    if (ChildWindow* child = current_child()) child->caret_shape_changed();
}
void WindowScreen::request_repaint(WindowRecord& record, bool erase) {
    // A record without a child window is skipped, here and in set_title and activate.
    if (record.child) record.child->request_repaint(erase);
}
void WindowScreen::set_title(WindowRecord& record, const std::string& title) {
    if (record.child) record.child->set_title(title);
}
void WindowScreen::activate(WindowRecord& record) {
    if (record.child) record.child->activate();
}

} // namespace ko::engine
