/*
 * Builds and serves match lists. list_matches turns the current search settings into a
 * SearchRequest through line_search_request, makes a MatchList and hands it to the host. It then
 * either fills the list here from the current text or starts a find in files that fills it in the
 * background. A result window posts a choice or a save through request_match_action, which stores
 * the list and index in the engine. MATCH_CHOOSE and MATCH_SAVE take that action and clear it with
 * std::exchange, so each request is served at most once.
 */
#include "engine/search/cmd_match_list.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/navigation/word_chars.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "engine/search/cmd_search.hpp"
#include "engine/search/find_in_files.hpp"
#include "engine/search/search_state.hpp"
#include "engine/search/search_text_form.hpp"
#include "engine/typing/line_edit.hpp"
#include "files/file_identity.hpp"
#include "files/file_messages.hpp"
#include "search/escape_syntax.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

// Used both by the walk over the current text and by the default host's wait for a list to finish.
constexpr int kLinesPerCheck = 1024;
constexpr auto kCheckPause = std::chrono::milliseconds(50);

} // namespace

bool line_search_request(search::SearchRequest& request, bool utf8, bool shown) {
    SearchState& s = search_state();
    const Options& o = engine().options;
    const bool expression = is_expression_kind(s.kind);
    if (s.search_text.empty()) return false;
    // With `shown` the preparation reports its own problem; otherwise prepare_search runs silently
    // and only its failure counts.
    if (shown ? !prepare_search_shown(utf8) : prepare_search(utf8, o.ignore_case != 0).failed())
        return false;
    request.utf8 = utf8;
    request.utf8_word_char = &is_utf8_word_char;
    if (expression) {
        // The request keeps a raw pointer to the search state's expression, so that expression has
        // to stay in place while the request is in use.
        request.expression = s.expression.get();
    } else {
        request.bytes = s.search_bytes;
    }
    request.ignore_case = o.ignore_case != 0;
    request.find_word = o.find_word != 0;
    request.keep_tabs = o.keep_tabs != 0;
    request.tab_runs = tab_runs_flow();
    request.escape_display = o.escape_display == 1;
    request.word_table = &word_chars().table;
    return true;
}

namespace {

// List all: every line of the current text with a hit, from line 1 to the end.
void fill_from_current_text(MatchList& list, const search::SearchRequest& request) {
    Engine& e = engine();
    storage::ItemList* text = e.values.list;
    search::LineSearch line_search(request);
    std::vector<search::HitRange> hits;
    const int count = e.values.line_count;
    // The hook may be null; each use checks it first.
    const auto interrupt = e.hooks.interrupt_requested;
    // A long line's match can take minutes: Esc and a stop signal end it too.
    line_search.set_stop(
        [&list, interrupt] { return (interrupt && interrupt()) || list.stop_requested(); });
    bool placed = true;
    // An expression's match of one line may take milliseconds: the hook is asked every
    // kLinesPerCheck lines, and also once kCheckPause has passed.
    auto last_check = std::chrono::steady_clock::now();
    for (int line = 1; line <= count; ++line) {
        std::int32_t length = 0;
        const char* data = line == 1 || !placed ? nullptr : storage::next_item(text, &length);
        if (!data) data = storage::get_item(text, line, &length);
        const bool found =
            line_search.find_all(std::string_view(data, static_cast<std::size_t>(length)), hits);
        // A stopped search ends the listing without adding the line it was matching.
        if (line_search.stopped()) break;
        if (found)
            list.add_line(line, std::string_view(data, static_cast<std::size_t>(length)), hits);
        // The hook may have looked at the text while the line was matched.
        placed = !line_search.take_stop_asked();
        if (interrupt && (line % kLinesPerCheck == 0 ||
                          (request.expression &&
                           std::chrono::steady_clock::now() - last_check >= kCheckPause))) {
            last_check = std::chrono::steady_clock::now();
            const bool stop = interrupt() || list.stop_requested();
            // The hook may have looked at the text: the walk is placed anew.
            storage::get_item(text, line, &length);
            if (stop) break;
        }
    }
}

// The window showing the text `list` was made from, or 0 when it has been closed.
int window_of_list(const MatchList& list) {
    for (int i = 1; i <= kMaxWindows; ++i) {
        const WindowRecord& rec = engine().windows[i];
        // Matching by serial means that a window now showing another text is not taken for the
        // list's window.
        if (rec.list && rec.serial == list.window_serial()) return i;
    }
    return 0;
}

// The window showing file `path`, or 0.
int window_of_file(const std::string& path) {
    for (int i = 1; i <= kMaxWindows; ++i) {
        const WindowRecord& rec = engine().windows[i];
        // The first window whose file is the same file as `path` wins.
        if (rec.list && !rec.name.empty() && files::same_file(rec.name, path)) return i;
    }
    return 0;
}

// The cursor on the entry's line (clamped to the text) at its first hit. An entry of UTF-8
// characters found in a file that is an 8-bit text counts one byte a character there.
void go_to_entry(const MatchList& list, const MatchEntry& entry) {
    const int count = engine().values.line_count;
    const int line = std::clamp(entry.line, 1, std::max(count, 1));
    int column = entry.hits.empty() ? 1 : entry.hits.front().offset + 1;
    // The list came from a UTF-8 text but the current text is 8-bit, so the column counts the
    // bytes that are not continuation bytes before the hit. For example, for "éa" with the hit at
    // offset 2, one byte counts and the column is 2.
    if (list.utf8() && !utf8_text()) {
        const std::string_view before =
            std::string_view(entry.text).substr(0, static_cast<std::size_t>(column - 1));
        column = 1 + static_cast<int>(std::count_if(before.begin(), before.end(), [](char c) {
                     return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                 }));
    }
    cancel_block();
    show_position(line, column, true);
}

void save_list(const MatchList& list) {
    if (!list.finished()) {
        beep();
        return;
    }
    bool with_numbers = true;
    // Only a list_all list asks about line numbers; a list from find in files is always written
    // with them.
    if (list.kind() == MatchListKind::list_all) {
        const int answer = ask_yes_no("With line numbers?", true, 0);
        if (answer == kAnswerEscape) return;
        with_numbers = answer == kAnswerYes;
    }
    std::string name;
    ask_file("File to save", name, kAskFileSave, nullptr);
    // An empty name means the question was cancelled; the message line is cleared.
    if (name.empty()) {
        show_message(nullptr);
        return;
    }
    // An existing file is overwritten only on an explicit yes, and the second button is the
    // default.
    if (files::query_file(name) &&
        ask_yes_no("File already exists!\nOverwrite ?", true, kDefaultButton2) != kAnswerYes) {
        show_message(nullptr);
        return;
    }
    const int error = write_match_list(list, name, with_numbers, read_write_settings().eol_string);
    if (error != 0) {
        show_message(files::write_error_message("writing", name, error).c_str());
        beep();
        return;
    }
    show_message(nullptr);
}

} // namespace

void list_matches() {
    Engine& e = engine();
    SearchState& s = search_state();
    const int scope = s.scope;
    search::SearchRequest request;
    // Scope 2 is find in files; any other value lists the current text.
    const bool in_files = scope == 2;
    if (!line_search_request(request, in_files ? files_form_utf8() : utf8_text())) return;
    // The scope goes back to 0 only once the request has been made; a failed request keeps it.
    s.scope = 0;
    if (!in_files && !e.values.list) return;
    // A list from find in files has no name, no window serial and no line count.
    auto list = std::make_shared<MatchList>(
        in_files ? MatchListKind::files : MatchListKind::list_all, s.search_text,
        in_files ? std::string() : e.current_name, in_files ? 0U : current_window_record().serial,
        in_files ? 0 : e.values.line_count);
    list->set_utf8(request.utf8);
    // The default Host always refuses, so without another host only the message and the beep
    // follow.
    if (!e.host || !e.host->show_match_list(list)) {
        show_message("Match lists cannot be shown here");
        beep();
        return;
    }
    if (!in_files) {
        show_messagef("Searching \"%-.80s\" ...", cut_at_character(s.search_text, 80).c_str());
        // The current text is listed here, in full, before the host follows the list.
        fill_from_current_text(*list, request);
        list->finish();
        e.host->follow_match_list(list);
        return;
    }
    FindInFilesRequest files_request;
    files_request.directories = s.directories;
    files_request.file_types = s.file_types;
    files_request.subdirectories = s.subdirectories;
    files_request.search = request;
    files_request.settings = read_write_settings();
    // The files are searched in the background; the host follows the list while it fills.
    start_find_in_files(list, std::move(files_request));
    e.host->follow_match_list(list);
}

void end_of_listing(MatchList& list) {
    // The list's note on binary files is shown when there is one; otherwise the message line is
    // cleared.
    const std::string note = list.binary_note();
    show_message(note.empty() ? nullptr : note.c_str());
    beep();
}

void show_listing_progress(const MatchList& list) {
    const std::string path = list.progress();
    if (!path.empty()) show_messagef("Searching in \"%s\"", path.c_str());
}

void request_match_action(const std::shared_ptr<MatchList>& list, std::size_t index) {
    // A newer request replaces any earlier one not yet served.
    engine().match_action = {list, index};
}

void cmd_listoc(CommandContext& /*context*/) {
    list_matches();
}

void cmd_find_in_files(CommandContext& context) {
    // The find dialog then opens with the find-in-files scope set.
    search_state().scope = 2;
    cmd_findstr(context);
}

void cmd_match_choose(CommandContext& /*context*/) {
    const MatchAction action = std::exchange(engine().match_action, {});
    // No stored request, or an index past the list's end, does nothing.
    if (!action.list || action.index >= action.list->size()) return;
    const MatchEntry entry = action.list->entry(action.index);
    if (action.list->kind() == MatchListKind::list_all) {
        const int window = window_of_list(*action.list);
        if (window == 0) {
            show_message("The window of this list has been closed");
            beep();
            return;
        }
        // Window 1 is not switched to; any other window is.
        if (window != 1) switch_window(window);
        go_to_entry(*action.list, entry);
        return;
    }
    const int window = window_of_file(entry.path);
    if (window > 1) {
        switch_window(window);
    } else if (window == 0 && open_window(storage::kFanOut, entry.path.c_str(), true, true) == 0) {
        return;
    }
    go_to_entry(*action.list, entry);
}

void cmd_match_save(CommandContext& /*context*/) {
    const MatchAction action = std::exchange(engine().match_action, {});
    if (action.list) save_list(*action.list);
}

// The default host has no result windows; a list that fills in the background is waited for,
// and stopped when the interrupt hook says so (a stop signal in batch mode).
bool Host::show_match_list(const std::shared_ptr<MatchList>& /*list*/) {
    return false;
}

void Host::follow_match_list(const std::shared_ptr<MatchList>& list) {
    const auto interrupt = engine().hooks.interrupt_requested;
    // Polls every 50 ms. A stop is only requested; the wait goes on until the list reports it has
    // finished, and then the end of the listing is shown.
    while (!list->wait_finished(kCheckPause)) {
        if (interrupt && interrupt()) list->request_stop();
    }
    end_of_listing(*list);
}

} // namespace ko::engine
