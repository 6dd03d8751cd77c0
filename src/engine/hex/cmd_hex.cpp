// FORMAT_H: the current text goes to the hex editor as a temporary copy and comes back. The
// copy is written with the window's line ends and character set, so the hex editor shows the
// bytes the file would hold; the cursor goes over as the count of bytes before it and comes
// back as the line and column of the byte the hex cursor ended on.

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/dispatch_table.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "platform/fd_io.hpp"

namespace ko::engine {

void cmd_format_hex(CommandContext&) {
    Engine& e = engine();
    if (!e.values.list || current_record() < 1) return;
    if (!e.screen || !e.screen->shows_hex_view()) {
        show_message("The hex editor is shown only in the terminal in this version (ko -tty)");
        beep();
        return;
    }
    const HexCopy copy = create_hex_copy();
    if (copy.name.empty()) return;
    platform::DevHandle handle = platform::dev_open(copy.name.c_str(), O_RDWR);
    if (!platform::is_open(handle)) {
        platform::remove_quietly(copy.name.c_str());
        show_message("Unable to open temporary file");
        beep();
        return;
    }
    const int record = current_record();
    const std::uint8_t flags_before = *e.values.change_flags;
    const std::string title = e.current_name.empty() ? copy.name : e.current_name;
    const std::uint64_t result = run_hex_editor(
        handle, title, static_cast<std::uint64_t>(copy.cursor_offset > 0 ? copy.cursor_offset : 0),
        true);
    make_current(e.current_window);
    const std::int64_t offset =
        result > 0 ? static_cast<std::int64_t>(result - 1) : copy.cursor_offset;
    const bool changed = last_hex_loop().text_changed;
    // Reading the copy back puts the cursor on the hex cursor's byte; a text the hex editor
    // did not change keeps its change flags.
    if (reread_after_hex(copy.name, offset) == 0 && !changed && current_record() == record &&
        e.values.change_flags) {
        *e.values.change_flags = flags_before;
        set_title(record);
    }
}

} // namespace ko::engine
