/*
 * Builds and shows the message line. Plain messages go through an installable hook. The status
 * writer either fits a given text into 80 characters or, given null, composes the status line from
 * the cursor position, typing mode and the current text's file form. The printf-style helpers
 * format into a string before passing it on, and the progress variant also calls present() so the
 * text is seen during long work. A writer is also installed for the store's fatal messages, which
 * writes them starting at screen row 2.
 */
#include <cstdarg>
#include <cstdio>

#include "engine/core/engine_state.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "files/read_settings.hpp"
#include "platform/text_fit.hpp"

namespace ko::engine {

namespace {

// Width of the message line in characters; longer texts are fitted or cut to it.
constexpr std::size_t kMessageWidth = 80;

// How the current text will be written: the line ends where they are not what every file
// gets, and always the text's form (UTF-8, UTF-16 or 8-bit), whatever the locale.
std::string file_form_labels() {
    const Engine& e = engine();
    const int number = current_record();
    // Gives no labels without a list, a current window or a record number in 1 … kMaxWindows, so
    // the window table is only indexed in range.
    if (!e.values.list || e.current_window <= 0 || number < 1 || number > kMaxWindows) return {};
    const WindowRecord& rec = e.windows[number];
    std::string labels;
    if (rec.line_ends == static_cast<std::uint8_t>(files::LineEnds::MsDos)) labels += " DOS";
    // Only one form label is picked, in this order: UTF-16, then the named charset of a UTF-8
    // text, then UTF-8, otherwise 8-bit.
    if (rec.unicode_file)
        labels += " UTF-16";
    else if (rec.utf8_text && !rec.charset.empty())
        labels += " " + rec.charset;
    else if (rec.utf8_text || rec.utf8_file)
        labels += " UTF-8";
    else
        labels += " 8-bit";
    if (rec.binary_file) labels += " binary";
    if (rec.gone_from_disk) labels += " not on disk";
    return labels;
}

} // namespace

void show_message(const char* text) {
    // With no hook installed the message is dropped.
    if (MessageHook hook = engine().message_hook) hook(text);
}

namespace {

std::string formatted(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass runs on a copy because a va_list can be walked only once. A negative result,
    // which means a format error, gives an empty string.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(needed > 0 ? static_cast<std::size_t>(needed) : 0, '\0');
    // size + 1 makes room for the NUL that vsnprintf writes, which lands on the terminator
    // std::string already keeps.
    if (needed > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

} // namespace

void show_messagef(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    show_message(text.c_str());
}

void show_progressf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    show_message(text.c_str());
    // Calls present() right away so the progress text reaches the user while the caller keeps
    // working.
    present();
}

// Returns the previous hook so the caller can put it back later.
MessageHook install_message_hook(MessageHook hook) {
    MessageHook old = engine().message_hook;
    engine().message_hook = hook;
    return old;
}

MessageHook message_hook() {
    return engine().message_hook;
}

std::string build_status_line() {
    const Engine& e = engine();
    char buffer[kMessageWidth + 1];
    std::string line;
    if (e.values.list) {
        const int line_number = cursor_line();
        // The column the user sees: display columns in a UTF-8 text.
        const int column = cursor_column() > 0 ? cursor_display_column() : cursor_column();
        // Each part is left out when its value is 0.
        if (line_number != 0) {
            std::snprintf(buffer, sizeof buffer, "Line: %-5d ", line_number);
            line += buffer;
        }
        if (column != 0) {
            std::snprintf(buffer, sizeof buffer, "Col: %-3d ", column);
            line += buffer;
        }
    }
    const bool view_only = e.options.edit_allowed == 0;
    // A view-only text shows no mode and no indent. Example: an editable text in insert mode with
    // auto-indent, while learning, gives "insert indent learning" followed by the form labels and
    // a blank.
    const char* mode = view_only ? "" : (e.options.insert_mode ? "insert" : "replace");
    const char* indent = view_only || !e.options.auto_indent ? "" : " indent";
    const char* learning = e.learn.learning ? " learning" : "";
    std::snprintf(buffer, sizeof buffer, "%s%s%s%s %s", mode, indent, learning,
                  file_form_labels().c_str(), "");
    line += buffer;
    // snprintf already stops at 80 characters per part; the joined line is cut to kMessageWidth
    // again.
    if (line.size() > kMessageWidth) line.resize(kMessageWidth);
    return line;
}

void status_writer(const char* text) {
    Engine& e = engine();
    // Nothing is shown while learn.executing is set or when no screen is installed.
    if (e.learn.executing || !e.screen) return;
    // Null asks for the status line rather than a message.
    if (!text) {
        e.screen->set_message_line(build_status_line());
        return;
    }
    // A long message that quotes a name loses its middle, never the end of the name.
    std::string line = platform::fit_message(text, kMessageWidth);
    // Each tab becomes one blank.
    for (char& c : line) {
        if (c == '\t') c = ' ';
    }
    e.screen->set_message_line(line);
}

void format_message(const char* format, ...) {
    char buffer[200];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts output longer than 199 characters.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    write_text(buffer);
}

} // namespace ko::engine

#include "storage/fatal.hpp"

namespace ko::engine {

namespace {

void write_fatal_message(const char* format) {
    // Row 2 is the first row below the message line.
    screen_goto(1, 2);
    // The fixed texts of the store have one conversion, "%79s", which blanks the row.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    format_message(format, "");
#pragma GCC diagnostic pop
}

} // namespace

void install_fatal_writer() {
    // From here on the store writes its fatal messages through write_fatal_message.
    storage::fatal_state().hooks.write_message = write_fatal_message;
}

} // namespace ko::engine
