#include "frontend/term/terminal_start_message.hpp"

#include <vector>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "keys/key_codes.hpp"

namespace ko::term {

namespace {

struct Entry {
    int command;
    const char* label;
    const char* short_label; // used when the full labels do not fit
    int needs;               // the command that must work for the key to be named; 0: itself
    bool extra;              // named only when every other entry fits as well
};

// Help and quitting first: they are what a new user looks for. The printer group is named
// only once printing itself works, not for its wrap toggle.
constexpr Entry kEntries[] = {
    {engine::HELP, "help", "help", 0, false},
    {engine::QUIT_ALL, "quit", "quit", 0, false},
    {engine::FILE_S, "save", "save", 0, false},
    {engine::PRINT, "print", "prn", engine::PRINT_P, false},
    {engine::FILE, "file", "file", 0, false},
    {engine::BLOCK, "block", "blk", 0, false},
    {engine::FORMAT, "format", "fmt", 0, false},
    {engine::MISC, "misc", "misc", 0, false},
    {engine::LEARN, "learn", "lrn", 0, false},
    {engine::WINDOW, "window", "win", 0, false},
    {engine::WINDOW_P, "previous window", "prev", 0, true},
};

// A key as the hint names it: "F3", "^Q", "Alt+Z"; empty for keys it does not name.
std::string key_label(int key) {
    if (key >= keys::KEY_F1 && key <= keys::KEY_F24)
        return "F" + std::to_string(key - keys::KEY_F0);
    if (key >= 1 && key <= 26) return std::string("^") + static_cast<char>('A' + key - 1);
    return {};
}

// The first key bound alone to `command` that the hint can name; function keys first.
std::string key_of(const keys::KeyTables& tables, int command) {
    std::string control;
    for (const keys::KeyDefinition& d : tables.definitions) {
        if (d.command != command || d.keys.size() != 1) continue;
        const std::string label = key_label(d.keys[0]);
        if (label.empty()) continue;
        if (label[0] == 'F') return label;
        if (control.empty()) control = label;
    }
    return control;
}

struct Item {
    std::string key;
    const Entry* entry;
};

std::string join(const std::vector<Item>& items, std::size_t count, bool short_labels,
                 const char* gap) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (!text.empty()) text += gap;
        text += items[i].key + " " +
                (short_labels ? items[i].entry->short_label : items[i].entry->label);
    }
    return text;
}

} // namespace

std::string start_message(const keys::KeyTables& tables, const keys::CommandTable& table,
                          int width) {
    // A command works when the editor carries it out and the command table offers it (view
    // mode offers no saving); a group works when one of its second keys gives such a command.
    const auto works = [&](int command) {
        for (const keys::CommandEntry& entry : table.entries) {
            if (entry.command != command) continue;
            const engine::CommandRow* result = engine::find_command(entry.result);
            if (result && result->handler) return true;
        }
        return false;
    };
    std::vector<Item> core;
    std::vector<Item> extra;
    for (const Entry& entry : kEntries) {
        if (!works(entry.needs ? entry.needs : entry.command)) continue;
        std::string key = key_of(tables, entry.command);
        // Without a key of its own, quitting is named by the file menu's key and its letter.
        if (key.empty() && entry.command == engine::QUIT_ALL) {
            const std::string file = key_of(tables, engine::FILE);
            if (!file.empty()) key = file + " Q";
        }
        if (key.empty()) continue;
        (entry.extra ? extra : core).push_back({std::move(key), &entry});
    }
    const auto fits = [&](const std::string& text) {
        return static_cast<int>(text.size()) <= width;
    };
    // The roomiest form in which every entry fits; the extras only when they fit as well.
    const struct {
        bool short_labels;
        const char* gap;
    } forms[] = {{false, "  "}, {false, " "}, {true, " "}};
    for (const auto& form : forms) {
        const std::string text = join(core, core.size(), form.short_labels, form.gap);
        if (!fits(text)) continue;
        std::vector<Item> all = core;
        all.insert(all.end(), extra.begin(), extra.end());
        const std::string more = join(all, all.size(), form.short_labels, form.gap);
        return fits(more) ? more : text;
    }
    // Too narrow for all: the last entries go, whole.
    for (std::size_t count = core.size(); count > 0; --count) {
        const std::string text = join(core, count - 1, true, " ");
        if (fits(text)) return text;
    }
    return {};
}

} // namespace ko::term
