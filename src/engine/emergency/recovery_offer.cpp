#include "engine/emergency/recovery_offer.hpp"

#include <cstring>
#include <ctime>
#include <vector>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/file_command_support.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "files/file_identity.hpp"
#include "files/file_reading.hpp"
#include "files/item_list_lines.hpp"

namespace ko::engine {

namespace {

// Set while a command opens a file for a copy it already chose: no second question.
bool g_choosing = false;

std::string date_of(const files::EmergencyEntry& entry) {
    const std::optional<timespec> when = files::copy_time(entry);
    return when ? files::emergency_date_text(*when) : std::string("an unknown date");
}

RecoveryChoice choice_of(char letter) {
    switch (letter) {
    case 'R':
        return RecoveryChoice::Recover;
    case 'B':
        return RecoveryChoice::Both;
    case 'D':
        return RecoveryChoice::Delete;
    default:
        return RecoveryChoice::Ignore;
    }
}

// The copy's text takes the place of the current window's text; the window keeps the file's
// name, read-only state and stamp, and counts as changed, so that saving replaces the file.
bool recover_into_current(const files::EmergencyEntry& entry) {
    Engine& e = engine();
    EngineValues& v = e.values;
    WindowRecord& rec = current_window_record();
    if (!v.list) return false;
    const files::TextFlags kept = text_flags(rec);
    const files::ReadWriteSettings settings = read_write_settings();
    storage::ItemList* list = storage::create_list(storage::kFanOut);
    files::ItemListLines copy_lines(list);
    files::TextFlags flags;
    const files::ReadFileResult result =
        files::read_text_file(entry.copy, copy_lines, settings, flags);
    if (result.error != 0) {
        storage::destroy_list(list);
        show_message(result.message.c_str());
        beep();
        return false;
    }
    // The lines move into the window's own list, which every window of the file shares.
    std::vector<std::string> copied;
    const std::int32_t count = storage::item_count(list);
    copied.reserve(static_cast<std::size_t>(count));
    for (std::int32_t number = 1; number <= count; ++number) {
        std::int32_t length = 0;
        const char* data = storage::get_item(list, number, &length);
        copied.emplace_back(data, static_cast<std::size_t>(length));
    }
    files::ItemListLines lines(v.list);
    lines.delete_lines(1, lines.count());
    lines.insert_lines(1, copied);
    storage::destroy_list(list);
    if (storage::item_count(v.list) == 0) storage::insert_item(v.list, 1, 0);
    v.line_count = storage::item_count(v.list);
    flags.read_only = kept.read_only;
    flags.stamp = kept.stamp;
    store_text_flags(rec, flags, rec.name);
    rec.change_flags |= kChangedSinceSaved;
    v.top = 0;
    v.left = 0;
    v.row = 1;
    v.col = 1;
    v.markers = {};
    v.block_begin = {};
    v.block_end = {};
    v.last_change = {};
    settle_loaded_view();
    show_messagef("Text recovered from \"%-.60s\"", entry.copy.c_str());
    return true;
}

void delete_copy(const files::EmergencyEntry& entry) {
    if (files::delete_emergency_copy(files::emergency_log_path(), entry.copy)) {
        show_messagef("Copy \"%-.60s\" deleted", entry.copy.c_str());
    } else {
        show_messagef("Unable to delete \"%-.60s\"", entry.copy.c_str());
        beep();
    }
}

// Opens `name` in a window of its own without asking about its copies.
bool open_chosen(const std::string& name) {
    g_choosing = true;
    const bool opened = open_window(storage::kFanOut, name.c_str(), true, true) != 0;
    g_choosing = false;
    return opened;
}

} // namespace

RecoveryChoice ask_recovery(const files::EmergencyEntry& entry, const std::string& name) {
    // The file's own name: the question must fit the message line, and the window's name
    // line shows the full one.
    const std::size_t slash = name.find_last_of('/');
    const std::string shown = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string head = "Copy of " + shown + " (stop " + date_of(entry) + "): ";
    // In view mode the text cannot be changed: the copy can only be looked at.
    if (engine().options.edit_allowed == 0)
        return choice_of(ask_letter(head + "Both, Delete or Ignore (B/D/I)?", "BDI"));
    return choice_of(ask_letter(head + "Recover, Both, Delete or Ignore (R/B/D/I)?", "RBDI"));
}

void carry_out_recovery(RecoveryChoice choice, const files::EmergencyEntry& entry) {
    switch (choice) {
    case RecoveryChoice::Recover:
        recover_into_current(entry);
        break;
    case RecoveryChoice::Both: {
        // The copy opens last, so that the window compare takes it and the file, and where
        // the file's cursor stands, so that the compare starts at the same place in both.
        const int line = cursor_line();
        const int column = cursor_column();
        if (!open_chosen(entry.copy)) break;
        if (line <= engine().values.line_count) show_position(line, column, false);
        show_messagef("Copy \"%-.60s\" beside the file", entry.copy.c_str());
        break;
    }
    case RecoveryChoice::Delete:
        delete_copy(entry);
        break;
    case RecoveryChoice::Ignore:
        break;
    }
}

void offer_recovery(const std::string& name) {
    if (g_choosing || name.empty()) return;
    const std::string log = files::emergency_log_path();
    if (log.empty()) return;
    const std::optional<files::EmergencyEntry> entry =
        files::newer_copy_of(files::emergency_copies_present(log), name);
    if (!entry) return;
    if (auto name_copy = file_commands().name_newer_copy) {
        name_copy("A copy of " + name + " saved when the program was stopped on " +
                  date_of(*entry) + " exists: " + entry->copy);
        return;
    }
    carry_out_recovery(ask_recovery(*entry, name), *entry);
}

void cmd_file_copies(CommandContext& /*context*/) {
    const std::string log = files::emergency_log_path();
    std::vector<files::EmergencyEntry> copies =
        log.empty() ? std::vector<files::EmergencyEntry>{} : files::emergency_copies_present(log);
    // The old ones first: most of them are forgotten, and the rest of the list is shorter.
    const std::time_t limit = std::time(nullptr) - std::time_t{kOldCopyDays} * 24 * 60 * 60;
    std::vector<files::EmergencyEntry> old;
    for (const files::EmergencyEntry& entry : copies) {
        const std::optional<timespec> when = files::copy_time(entry);
        if (when && when->tv_sec < limit) old.push_back(entry);
    }
    if (!old.empty()) {
        const std::string question =
            std::to_string(old.size()) +
            (old.size() == 1 ? " emergency copy is" : " emergency copies are") + " older than " +
            std::to_string(kOldCopyDays) + " days.\n\nDelete " +
            (old.size() == 1 ? "it?" : "them?");
        const int answer = ask_yes_no(question, true, 0);
        if (answer == kAnswerEscape) {
            show_message(nullptr);
            return;
        }
        if (answer == kAnswerYes) {
            for (const files::EmergencyEntry& entry : old)
                files::delete_emergency_copy(log, entry.copy);
            std::erase_if(copies, [&](const files::EmergencyEntry& entry) {
                for (const files::EmergencyEntry& gone : old)
                    if (gone.copy == entry.copy) return true;
                return false;
            });
        }
    }
    if (copies.empty()) {
        show_message("No emergency copies");
        return;
    }
    const std::size_t total = copies.size();
    for (std::size_t at = 0; at < total; ++at) {
        const files::EmergencyEntry& entry = copies[at];
        const std::string original = entry.original.empty() ? "an unknown file" : entry.original;
        const std::string prompt = "Copy " + std::to_string(at + 1) + "/" + std::to_string(total) +
                                   " of " + original + " (stop " + date_of(entry) +
                                   "): Recover, Both, Delete, Next (R/B/D/N)?";
        const char letter = ask_letter(prompt, "RBDN");
        if (letter == 0) break;
        if (letter == 'N') continue;
        const RecoveryChoice choice = choice_of(letter);
        if (choice == RecoveryChoice::Delete) {
            delete_copy(entry);
            continue;
        }
        // A copy whose file is unknown is opened under its own name.
        if (entry.original.empty()) {
            open_chosen(entry.copy);
            return;
        }
        if (!open_chosen(entry.original)) return;
        carry_out_recovery(choice, entry);
        return;
    }
    show_message(nullptr);
}

} // namespace ko::engine
