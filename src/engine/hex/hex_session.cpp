#include "engine/hex/hex_session.hpp"
#include "engine/hex/cmd_hex_compare.hpp"
#include "engine/hex/cmd_hex_inspector.hpp"
#include "engine/hex/cmd_hex_session.hpp"
#include "engine/navigation/text_columns.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/run_loop.hpp"
#include "engine/core/window_table.hpp"
#include "engine/emergency/emergency_save.hpp"
#include "engine/emergency/hex_recovery.hpp"
#include "engine/learn/shell_command.hpp"
#include "engine/navigation/mouse_actions.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "files/file_messages.hpp"
#include "hex/held_save.hpp"
#include "hex/hex_blocks.hpp"
#include "hex/hex_compare.hpp"
#include "hex/hex_cursor.hpp"
#include "hex/hex_edits.hpp"
#include "hex/hex_file_copy.hpp"
#include "hex/hex_goto.hpp"
#include "hex/hex_search_commands.hpp"
#include "hex/part_target.hpp"
#include "platform/device_names.hpp"
#include "platform/fd_io.hpp"
#include "platform/raw_terminal.hpp"
#include "platform/text_fit.hpp"

namespace ko::engine {

namespace {

void place_caret(const hex::HexEditor& hex);
hex::HexEditor* running_editor();

// The hex editor talks to the user through the engine's screen and host.
class EngineHexUi final : public hex::HexUi {
  public:
    bool message_shown = false; // a message was shown since the command began
    bool text_was_changed = false;

    void message(const std::string& text) override {
        message_shown = true;
        if (Screen* s = engine().screen) s->set_message_line(text);
    }
    void progress(const std::string& text) override {
        message(text);
        present();
    }
    // The message stays on the status line until the next key; where the next prompt would
    // take its place at once, the host lets it be read first.
    void wait_seconds(int seconds) override { engine::pause_after_message(seconds); }
    void beep() override { engine::beep(); }
    void redraw() override {
        if (Screen* s = engine().screen) s->repaint_hex_view();
    }
    bool ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
                    std::size_t max_length) override {
        // A refusal shown before the prompt has been read by now: once the prompt is
        // answered, the status line comes back instead of the old message.
        message_shown = false;
        return engine::ask_string(prompt, help_topic, answer, max_length) == kPromptConfirmed;
    }
    bool ask_file_name(const std::string& title, std::string& answer) override {
        engine::ask_file(title, answer, 0, nullptr);
        return !answer.empty();
    }
    int ask_yes_no_escape(const std::string& question) override {
        const int answer = engine::ask_yes_no(question, false, 0);
        if (answer == kAnswerYes) return hex::kHexYes;
        if (answer == kAnswerNo) return hex::kHexNo;
        return hex::kHexEscape;
    }
    int read_answer_key(const std::string& prompt, const std::string& accepted) override {
        message(prompt);
        // The view shows where the answer applies: the caret on the cursor's byte.
        if (hex::HexEditor* hex = running_editor()) {
            redraw();
            place_caret(*hex);
        }
        CommandSource* source = engine().loop.source;
        SourceCommand command;
        while (source && source->next_command(command)) {
            if (command.code == ESC) return hex::kHexEscape;
            if (command.code != 0 || command.character <= 0) continue;
            int c = command.character;
            if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
            if (accepted.find(static_cast<char>(c)) != std::string::npos) return c;
        }
        return hex::kHexEscape;
    }
    void text_changed() override {
        text_was_changed = true;
        EngineValues& v = engine().values;
        if (v.change_flags) set_change_flags(v.change_flags, kChangedAll);
    }
    bool interrupt_requested() override {
        const Engine& e = engine();
        if (e.hooks.interrupt_requested) return e.hooks.interrupt_requested();
        return e.host && e.host->poll_interrupt();
    }
};

// The running session; the hex loop nests only one deep.
struct HexSession {
    hex::HexEditor editor;
    EngineHexUi ui;
    std::deque<int> queued; // commands the mouse wheel asked for, run before the next key
    bool waiting = false;   // the loop waits for its next command: the window may act
};

HexSession* g_session = nullptr;

hex::HexEditor* running_editor() {
    return g_session ? &g_session->editor : nullptr;
}
int g_group_size = 1;           // kept from one hex loop to the next for the whole run
int g_left = 0;                 // the first layout column a narrow window shows
std::string g_goto_byte_answer; // the goto-byte answer, offered again for the whole run
hex::HexInspector g_inspector;  // the data inspector, shown or not, kept for the whole run
HexLoopRecord g_last;

void hex_message_hook(const char* text) {
    if (g_session) hex::hex_status(g_session->editor, text);
}

void set_group_size(hex::HexEditor& hex, int size) {
    hex.group_size = size;
    g_group_size = size;
    hex.ui->redraw();
    if (Screen* s = engine().screen) s->update_check_marks();
}

void unknown_command(hex::HexEditor& hex) {
    hex.ui->message("Unknown command !");
    hex.ui->beep();
}

// The search commands are carried out when this build has them.
void search_command(hex::HexEditor& hex, int code) {
    if (!hex::hex_search_available()) {
        show_unavailable(code);
        return;
    }
    if (code == FINDSTR)
        hex::hex_find(hex);
    else if (code == REPLSTR)
        hex::hex_replace(hex);
    else
        hex::hex_find_next(hex);
}

// The internal check of the loop: the shown part always starts at a multiple of 256. When
// it does not, the program cannot trust its own state: the texts are saved and it ends.
void check_part_offset(const hex::HexEditor& hex) {
    if (hex.part_offset % hex::kPartSize == 0 && hex.part_offset == hex.part_index * hex::kPartSize)
        return;
    platform::restore_terminal();
    std::fprintf(stderr, "hexedit: offset is not correct ! (%" PRIu64 ")\n", hex.part_offset);
    emergency_save();
    std::exit(1);
}

void place_caret(const hex::HexEditor& hex) {
    Screen* s = engine().screen;
    if (!s) return;
    const hex::HexView view = hex::render_hex_view(hex);
    s->place_hex_caret(view.caret_column, view.caret_line);
    s->caret_show();
}

std::string open_failure(const std::string& name, int error) {
    return files::open_error_message(name, error);
}

// A file opened for the hex editor: its handle, or failed() with why there is nothing to show.
struct [[nodiscard]] HexOpen : platform::Outcome {
    platform::DevHandle handle;
};

// Opens a file, a block device, or a floppy drive or its image for the hex editor: read-write
// when changes are allowed and the file permits them, else read-only.
HexOpen open_for_hex(const std::string& name) {
    HexOpen opened;
    const auto refuse = [&opened](int error, std::string message) {
        opened.error = error;
        opened.message = std::move(message);
        return opened;
    };
    if (!platform::is_device_name(name)) {
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) {
            const int error = errno;
            return refuse(error, open_failure(name, error));
        }
        if (S_ISDIR(st.st_mode)) return refuse(EISDIR, open_failure(name, EISDIR));
        // A pipe or socket has no bytes to go back to, and opening a FIFO would wait.
        if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
            return refuse(files::kNotRegularError,
                          "File \"" + name + "\": " + std::string(files::kNotRegularFile));
    }
    platform::DevHandle& handle = opened.handle;
    if (engine().options.edit_allowed) handle = platform::dev_open(name.c_str(), O_RDWR);
    // A file the user may not write is shown without changes.
    if (!platform::is_open(handle)) handle = platform::dev_open(name.c_str(), O_RDONLY);
    if (!platform::is_open(handle)) {
        const int error = errno != 0 ? errno : EIO;
        return refuse(error, open_failure(name, error));
    }
    return opened;
}

// Changes are allowed when the program allows them and the handle was opened for writing.
bool handle_writable(const platform::DevHandle& handle) {
    if (handle.kind == platform::HandleKind::device) return !handle.read_only;
    const int flags = ::fcntl(handle.fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// Another file (or the shown one read again) takes the place of the shown one, with the
// cursor on byte `offset` when that can be shown. A file read again keeps its block and
// markers; another file starts without them.
void show_other_file(hex::HexEditor& hex, platform::DevHandle handle, const std::string& name,
                     std::uint64_t offset, bool same_file) {
    hex::HexUi& ui = *hex.ui;
    const int group = hex.group_size;
    const bool high = hex.show_high_chars;
    const std::string answer = hex.goto_byte_answer;
    const hex::HexInspector inspector = hex.inspector;
    const hex::HexBlockEnd block_begin = hex.block_begin;
    const hex::HexBlockEnd block_end = hex.block_end;
    const auto markers = hex.markers;
    const hex::HexMark last_change = hex.last_change;
    hex::hex_close(hex);
    hex::hex_open(hex, handle, name, ui,
                  engine().options.edit_allowed != 0 && handle_writable(handle), false);
    hex.group_size = group;
    hex.show_high_chars = high;
    hex.goto_byte_answer = answer;
    hex.inspector = inspector;
    if (same_file) {
        hex.block_begin = block_begin;
        hex.block_end = block_end;
        hex.markers = markers;
        hex.last_change = last_change;
    }
    if (Screen* s = engine().screen) s->open_hex_view(name);
    // The new file may allow changes where the old one did not, or the other way round.
    if (CommandSource* source = engine().loop.source)
        source->use_hex_commands(true, hex.edit_allowed, false);
    if (!hex::hex_start(hex, offset)) {
        hex.done = true;
        hex.closed = true;
        return;
    }
    ui.redraw();
    if (!same_file) {
        offer_hex_recovery(hex);
        ui.redraw();
    }
}

// FILE_R: the shown file is opened again by its name (it may have been replaced on disk) and
// shown where the cursor was. When it cannot be opened any more, the open handle stays.
void reload_file(hex::HexEditor& hex) {
    // A drive is opened only once at a time: its part is read again from the open handle.
    if (platform::is_device(hex.handle)) {
        const int row = hex.row, col = hex.col;
        hex::retake_size(hex);
        hex::read_part(hex, hex.part_index);
        hex.row = row;
        hex.col = col;
        hex.digit = 0;
        hex::clamp_cursor(hex);
        hex.ui->redraw();
        return;
    }
    HexOpen opened = open_for_hex(hex.file_name);
    if (opened.failed()) {
        hex.ui->message(opened.message);
        hex.ui->beep();
        return;
    }
    const std::string name = hex.file_name;
    show_other_file(hex, opened.handle, name, hex::cursor_offset(hex), true);
}

// FILE_P and FILE_N: another file takes the place of the shown one. The shown file's own
// name reads it again. FILE_N creates a file that does not exist yet (empty, its bytes typed
// at the end).
void pick_file(hex::HexEditor& hex, bool create) {
    std::string name;
    if (!hex.ui->ask_file_name("Open file", name)) return;
    if (name == hex.file_name) {
        reload_file(hex);
        return;
    }
    if (create && !platform::is_device_name(name)) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            platform::close_quietly(fd);
        } else if (errno != EEXIST) {
            hex.ui->message(open_failure(name, errno));
            hex.ui->beep();
            return;
        }
    }
    HexOpen opened = open_for_hex(name);
    if (opened.failed()) {
        hex.ui->message(opened.message);
        hex.ui->beep();
        return;
    }
    show_other_file(hex, opened.handle, name, 0, false);
}

// FILE_W and FILE_A: the file's bytes go to another file. After a save under another name
// the editor goes on with that file, as a text window takes the new name.
void copy_file(hex::HexEditor& hex, bool append) {
    const hex::HexFileCopyResult copy = hex::hex_copy_file(hex, append);
    if (copy.written && !append && !copy.same_file && hex.edit_allowed) {
        if (HexOpen opened = open_for_hex(copy.target); !opened.failed()) {
            const std::string message = platform::format_name("\"%-.71s\" saved", copy.target);
            show_other_file(hex, opened.handle, copy.target, hex::cursor_offset(hex), true);
            hex.ui->message(message);
            return;
        }
    }
    hex::retake_size(hex);
}

// The question before held edits are left: false when the user kept them (Escape, or a
// save that failed).
bool offer_held_save(hex::HexEditor& hex) {
    if (!hex.pieces_held || !hex.pieces.modified()) return true;
    const int answer = hex.ui->ask_yes_no_escape("Bytes were inserted or deleted!\nSave the file?");
    if (answer == hex::kHexYes) return hex::hex_save_held(hex);
    if (answer == hex::kHexNo) {
        hex::drop_held_edits(hex);
        return true;
    }
    hex::hex_status(hex, nullptr);
    return false;
}

// FILE_E: the shown part is saved without a question (the command says so) and the editor
// ends; a failed write keeps it open with the bytes still changed.
void save_and_exit(hex::HexEditor& hex) {
    if (hex.sector_modified && hex::write_part(hex, true) != 0) return;
    if (hex.pieces_held && hex.pieces.modified() && !hex::hex_save_held(hex)) return;
    hex.done = true;
    hex.closed = !hex.held_as_text;
}

} // namespace

hex::HexEditor* active_hex_editor() {
    return g_session ? &g_session->editor : nullptr;
}

bool hex_show_part(std::uint64_t index) {
    if (!g_session || !g_session->waiting) return false;
    HexSession& session = *g_session;
    hex::HexEditor& hex = session.editor;
    // A question asked from here pumps the windows: nothing may start another step meanwhile.
    session.waiting = false;
    const bool go = !hex.sector_modified || hex::ask_save_part(hex) != hex::kHexEscape;
    if (go) {
        hex::goto_position(hex, index, 0);
        hex::clamp_cursor(hex);
        hex::hex_status(hex, nullptr);
        session.ui.redraw();
    }
    place_caret(hex);
    session.waiting = true;
    return go;
}

bool hex_offer_save() {
    if (!g_session || !g_session->waiting) return false;
    HexSession& session = *g_session;
    hex::HexEditor& hex = session.editor;
    if (!hex.sector_modified && !(hex.pieces_held && hex.pieces.modified())) return true;
    session.waiting = false;
    const bool closing =
        hex.sector_modified ? hex::ask_save_part(hex) != hex::kHexEscape : offer_held_save(hex);
    session.waiting = true;
    return closing;
}

const HexLoopRecord& last_hex_loop() {
    return g_last;
}

// The hex editor's commands, named in the command table's rows.

void hex_cmd_escape(hex::HexEditor&, int) {}
void hex_cmd_right(hex::HexEditor& hex, int) {
    hex::hex_right(hex);
}
void hex_cmd_left(hex::HexEditor& hex, int) {
    hex::hex_left(hex);
}
void hex_cmd_down(hex::HexEditor& hex, int) {
    hex::hex_down(hex);
}
void hex_cmd_up(hex::HexEditor& hex, int) {
    hex::hex_up(hex);
}
void hex_cmd_line_begin(hex::HexEditor& hex, int) {
    hex::hex_line_begin(hex);
}
void hex_cmd_line_end(hex::HexEditor& hex, int) {
    hex::hex_line_end(hex);
}
void hex_cmd_part_begin(hex::HexEditor& hex, int) {
    hex::hex_part_begin(hex);
}
void hex_cmd_part_end(hex::HexEditor& hex, int) {
    hex::hex_part_end(hex);
}
// TAB and BTAB: two fields, so back and forth are the same switch (with the data inspector
// shown, it is a third field: cmd_hex_inspector.cpp).
void hex_cmd_switch_field(hex::HexEditor& hex, int code) {
    if (hex.inspector.shown)
        hex_inspector_tab(hex, code == TAB);
    else
        hex::hex_switch_field(hex);
}
void hex_cmd_page_down(hex::HexEditor& hex, int) {
    hex::hex_page_down(hex);
}
void hex_cmd_page_up(hex::HexEditor& hex, int) {
    hex::hex_page_up(hex);
}
void hex_cmd_file_begin(hex::HexEditor& hex, int) {
    hex::hex_file_begin(hex, true);
}
void hex_cmd_file_end(hex::HexEditor& hex, int) {
    hex::hex_file_end(hex);
}
void hex_cmd_goto_block(hex::HexEditor& hex, int) {
    hex::hex_goto_block_command(hex);
}
void hex_cmd_goto_byte(hex::HexEditor& hex, int) {
    hex::hex_goto_byte_command(hex);
}
void hex_cmd_last_change(hex::HexEditor& hex, int) {
    hex::hex_last_change(hex);
}
void hex_cmd_save(hex::HexEditor& hex, int) {
    if (hex.pieces_held)
        hex::hex_save_held(hex);
    else
        hex::write_part(hex, true);
}
void hex_cmd_insert_mode(hex::HexEditor& hex, int) {
    hex::hex_toggle_insert(hex);
}
// DELCHAR and BACKSPACE.
void hex_cmd_delete_byte(hex::HexEditor& hex, int code) {
    hex::hex_delete_byte(hex, code == BACKSPACE);
}
void hex_cmd_undo(hex::HexEditor& hex, int) {
    hex::hex_undo(hex);
}
void hex_cmd_redo(hex::HexEditor& hex, int) {
    hex::hex_redo(hex);
}
void hex_cmd_delete_block(hex::HexEditor& hex, int) {
    hex::hex_delete_block(hex);
}
// FILE_Q and QUIT_ALL: a copy of a text goes back to its window; a file of its own is closed.
void hex_cmd_quit(hex::HexEditor& hex, int) {
    hex.done = true;
    hex.closed = !hex.held_as_text;
}
// FILE_P, FILE_N, FILE_R, FILE_W and FILE_A, on a file of its own.
void hex_cmd_file(hex::HexEditor& hex, int code) {
    if (code == FILE_R)
        reload_file(hex);
    else if (code == FILE_W || code == FILE_A)
        copy_file(hex, code == FILE_A);
    else
        pick_file(hex, code == FILE_N);
}
void hex_cmd_save_exit(hex::HexEditor& hex, int) {
    save_and_exit(hex);
}
// FORMAT_T on a text's copy: back to the text.
void hex_cmd_text_edit(hex::HexEditor& hex, int) {
    hex.done = true;
}
// 68 … 71: bytes grouped by 1, 2, 4 or 8.
void hex_cmd_group_size(hex::HexEditor& hex, int code) {
    set_group_size(hex, 1 << (code - 68));
}
bool hex_group_size_is(int size) {
    const hex::HexEditor* hex = active_hex_editor();
    return (hex ? hex->group_size : 1) == size;
}
void hex_cmd_help(hex::HexEditor&, int) {
    if (Host* h = engine().host) h->show_help("", true);
}
void hex_cmd_shell(hex::HexEditor& hex, int) {
    run_shell(nullptr);
    hex.ui->redraw();
}
// BLOCK_B, BLOCK_E, BLOCK_U, BLOCK_C, BLOCK_S, BLOCK_A and BLOCK_R.
void hex_cmd_block(hex::HexEditor& hex, int code) {
    if (code == BLOCK_B) hex::hex_block_begin(hex);
    if (code == BLOCK_E) hex::hex_block_end(hex);
    if (code == BLOCK_U) hex::hex_block_unset(hex);
    if (code == BLOCK_C) hex::hex_copy_block(hex);
    if (code == BLOCK_S || code == BLOCK_A) hex::hex_save_block(hex, code == BLOCK_A);
    if (code == BLOCK_R) hex::hex_read_file(hex);
}
// FINDSTR, REPLSTR and NEXTSTR.
void hex_cmd_search(hex::HexEditor& hex, int code) {
    search_command(hex, code);
}
void hex_cmd_mark_set(hex::HexEditor& hex, int code) {
    hex::hex_set_marker(hex, code - MARK_SET);
}
void hex_cmd_mark_go(hex::HexEditor& hex, int code) {
    hex::hex_go_marker(hex, code - MARK_GO);
}
bool hex_inspector_shown() {
    return g_session ? g_session->editor.inspector.shown : g_inspector.shown;
}

namespace {

void run_hex_command(hex::HexEditor& hex, int code, int character) {
    using namespace ko::hex;
    if (hex_inspector_key(hex, code, character)) return;
    if (code == 0) {
        hex_type(hex, character);
        return;
    }
    const CommandRow* row = find_any_command(code);
    const HexBefore before = row ? row->hex_before : HexBefore::nothing;
    if (before != HexBefore::nothing && hex.sector_modified && ask_save_part(hex) == kHexEscape) {
        if (code == FBEGIN) hex_part_begin(hex);
        return;
    }
    if (before == HexBefore::save_all && !offer_held_save(hex)) return;
    // What the hex table does not offer in this mode is refused as the table leaves it out: a
    // command that changes the file in view mode, a file command on a text's copy.
    const bool offered = row && row->hex && (hex.edit_allowed || !row->changes_text) &&
                         (row->hex_offer != HexOffer::own_file || !hex.held_as_text) &&
                         (row->hex_offer != HexOffer::held_as_text || hex.held_as_text) &&
                         (row->hex_offer != HexOffer::inspector || hex.inspector.shown);
    if (!offered) {
        unknown_command(hex);
        return;
    }
    row->hex(hex, code);
}

} // namespace

void hex_command(hex::HexEditor& hex, int code, int character) {
    // A change that another program made to the file while the editor waited is noted before
    // the command, so that a save asks first; the editor's own writes during the command are
    // its own.
    hex::watch_disk_stamp(hex, false);
    run_hex_command(hex, code, character);
    hex::watch_disk_stamp(hex, true);
}

std::uint64_t run_hex_editor(platform::DevHandle handle, const std::string& name,
                             std::uint64_t start_offset, bool held_as_text) {
    Engine& e = engine();
    HexSession session;
    hex::HexEditor& hex = session.editor;
    const bool writable = e.options.edit_allowed != 0 && handle_writable(handle);
    hex::hex_open(hex, handle, name, session.ui, writable, held_as_text);
    // The copy of a UTF-8 text holds its UTF-8 bytes (a UTF-16 text's copy holds UTF-16).
    hex.utf8_text =
        held_as_text && utf8_text() && !(e.values.unicode_file && *e.values.unicode_file != 0);
    hex.group_size = g_group_size;
    hex.show_high_chars = e.options.show_high_chars != 0;
    hex.goto_byte_answer = g_goto_byte_answer;
    hex.inspector = g_inspector;
    hex.inspector.focused = false;

    HexSession* outer = g_session;
    g_session = &session;
    const MessageHook previous_hook = install_message_hook(&hex_message_hook);
    CommandSource* source = e.loop.source;
    if (source) source->use_hex_commands(true, hex.edit_allowed, held_as_text);
    Screen* screen = e.screen;
    if (screen) screen->open_hex_view(name);
    g_last = {};
    g_left = 0;

    std::uint64_t result = 0;
    if (hex::hex_start(hex, start_offset)) {
        hex::hex_status(hex, nullptr);
        session.ui.redraw();
        // A text's own copy has no emergency copies of its own; a file may have.
        if (!held_as_text) {
            offer_hex_recovery(hex);
            session.ui.redraw();
        }
        while (!hex.done) {
            check_part_offset(hex);
            place_caret(hex);
            int code = 0;
            int character = 0;
            if (!session.queued.empty()) {
                code = session.queued.front();
                session.queued.pop_front();
            } else {
                SourceCommand command;
                session.waiting = true;
                const bool got = source && source->next_command(command);
                session.waiting = false;
                if (!got) {
                    g_last.input_ended = true;
                    break;
                }
                // Mouse events reach the editor as mouse actions (hex_mouse_action); what
                // comes as a command of its own changes nothing.
                if (command.character == -2) continue;
                code = command.code;
                character = command.character;
            }
            if (screen) screen->caret_hide();
            session.ui.message_shown = false;
            hex_command(hex, code, character);
            hex::clamp_cursor(hex);
            if (!session.ui.message_shown) hex::hex_status(hex, nullptr);
            session.ui.redraw();
        }
        result = hex.closed ? 0 : hex::cursor_offset(hex) + 1;
        if (hex.compare.open) {
            hex::CompareViews views = hex::render_compare_views(hex);
            g_last.last_view = std::move(views.first);
            g_last.compare_view = std::move(views.second);
        } else {
            g_last.last_view = hex::render_hex_view(hex);
            g_last.compare_view.reset();
        }
        if (hex.inspector.shown) g_last.inspector_entries = hex::inspector_entries(hex);
        g_last.inspector = hex.inspector;
    }
    g_last.text_changed = session.ui.text_was_changed;
    g_goto_byte_answer = hex.goto_byte_answer;
    g_inspector = hex.inspector;
    g_inspector.focused = false;
    hex::hex_close(hex);
    if (screen) screen->close_hex_view();
    if (source) source->use_hex_commands(false, e.options.edit_allowed != 0, false);
    install_message_hook(previous_hook);
    g_session = outer;
    return result;
}

std::vector<Cell> window_cells(const std::vector<hex::HexCell>& line, std::size_t from,
                               std::size_t count) {
    std::vector<Cell> row(count);
    for (std::size_t c = 0; c < count && from + c < line.size(); ++c) {
        const hex::HexCell& h = line[from + c];
        Cell& cell = row[c];
        cell.byte = h.byte;
        cell.block = (h.attribute & hex::kHexCellSwapped) != 0;
        if (h.attribute & hex::kHexCellChanged) cell.face = Face::changed;
        if (h.attribute & hex::kHexCellDiffers) cell.face = Face::differs;
    }
    return row;
}

hex::InspectorPanel render_hex_inspector(int width, int rows, int left) {
    if (g_session) {
        hex::HexEditor& hex = g_session->editor;
        if (!hex.inspector.shown) return {};
        return hex::layout_inspector(hex::inspector_entries(hex), hex.inspector, width, rows, left);
    }
    return hex::layout_inspector(g_last.inspector_entries, g_last.inspector, width, rows, left);
}

HexWindowCells render_hex_window(int width, int rows) {
    HexWindowCells cells;
    std::optional<hex::HexView> view;
    std::optional<hex::HexView> second; // the compared file's view
    if (g_session && g_session->editor.compare.open) {
        hex::CompareViews views = hex::render_compare_views(g_session->editor);
        view = std::move(views.first);
        second = std::move(views.second);
    } else if (g_session) {
        view = hex::render_hex_view(g_session->editor);
    } else {
        view = g_last.last_view;
        second = g_last.compare_view;
    }
    if (!view) return cells;
    if (width <= 0) width = hex::kHexViewColumns;
    g_left = hex::hex_scroll_offset(view->caret_column, width, g_left);
    cells.left = g_left;
    const int shown = std::min(width, hex::kHexViewColumns - g_left);
    for (const auto& line : view->lines) {
        cells.lines.push_back(window_cells(line, std::size_t(g_left), std::size_t(shown)));
    }
    cells.caret_column = view->caret_column - g_left;
    cells.caret_line = view->caret_line;
    if (second) {
        add_compare_view(cells, *second, width, rows, shown);
        return cells; // the data inspector has no room beside the two views
    }
    // The data inspector beside the layout's lines or in lines of its own below them.
    const hex::InspectorPanel panel = render_hex_inspector(width, rows, g_left);
    for (std::size_t i = 0; i < panel.lines.size(); ++i) {
        const std::size_t at = std::size_t(panel.line) + i;
        if (cells.lines.size() <= at) cells.lines.resize(at + 1);
        std::vector<Cell>& line = cells.lines[at];
        line.resize(std::size_t(panel.column));
        const std::vector<Cell> added = window_cells(panel.lines[i], 0, panel.lines[i].size());
        line.insert(line.end(), added.begin(), added.end());
    }
    return cells;
}

bool hex_mouse_action(const MouseAction& action) {
    if (!g_session) return false;
    hex::HexEditor& hex = g_session->editor;
    if (action.kind == MouseActionKind::wheel) {
        const int steps = action.wheel_rows;
        for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
            g_session->queued.push_back(steps < 0 ? PPAGE : NPAGE);
        return true;
    }
    if (action.kind != MouseActionKind::click) return true;
    // The action's cell is 1-based in the window; the layout's byte rows start at line 2.
    const int line = action.row - 1;
    const int column = action.column - 1 + g_left;
    const int r = line - hex::kHexFirstByteLine;
    if (r < 0 || r >= hex::kRowBytes) return true;
    int c = -1;
    int digit = 0;
    bool hex_field = true;
    if (column >= hex::kAsciiColumn && column < hex::kAsciiColumn + hex::kRowBytes) {
        c = column - hex::kAsciiColumn;
        hex_field = false;
    } else {
        for (int k = 0; k < hex::kRowBytes; ++k) {
            const int x = hex::hex_digit_column(k, hex.group_size);
            if (column == x || column == x + 1) {
                c = k;
                digit = column - x;
            }
        }
    }
    if (c < 0 || r * hex::kRowBytes + c + 1 > hex::reachable_bytes(hex)) return true;
    hex.row = r;
    hex.col = c;
    hex.inspector.focused = false;
    hex.hex_field = hex_field;
    hex.digit = hex_field ? digit : 0;
    hex::hex_status(hex, nullptr);
    g_session->ui.redraw();
    place_caret(hex);
    return true;
}

platform::Outcome run_hex_file(CommandSource& source, const std::string& name) {
    HexOpen opened = open_for_hex(name);
    if (opened.failed()) return platform::failure(opened.error, std::move(opened.message));
    Engine& e = engine();
    CommandSource* outer = e.loop.source;
    e.loop.source = &source;
    run_hex_editor(opened.handle, name, 0, false);
    e.loop.source = outer;
    if (!g_last.last_view) return platform::failure(EIO, "File \"" + name + "\" cannot be shown");
    return {};
}

} // namespace ko::engine
