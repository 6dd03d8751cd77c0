#include "keys/command_filter.hpp"

#include <algorithm>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "keys/key_names.hpp"

namespace ko::keys {

namespace {

using namespace ko::engine;

// The rows of the group `group`'s second keys, in the order of their words.
std::vector<const CommandRow*> group_rows(int group) {
    std::vector<const CommandRow*> rows;
    for (const CommandRow& row : command_rows())
        if (row.key.group == group && row.key.letter != 0) rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) {
        return a->key.slot < b->key.slot;
    });
    return rows;
}

// View mode refuses the commands that change the text.
bool allowed(const CommandRow& row, bool edit_allowed) {
    return edit_allowed || !row.changes_text;
}

// A group's prompt: its title (behind the group's key where it names it) and the words of the
// keys the mode allows.
std::string compose_prompt(int group, const PromptLine& line,
                           const std::vector<const CommandRow*>& keys, bool edit_allowed,
                           const KeyTables* tables) {
    std::string text;
    if (line.key_named) {
        text = bound_key_name(tables, group);
        if (!text.empty()) text += ' ';
    }
    text += line.title;
    bool first = true;
    for (const CommandRow* row : keys) {
        if (!allowed(*row, edit_allowed)) continue;
        const char* word = !edit_allowed && row->key.view_word ? row->key.view_word : row->key.word;
        if (!*word) continue;
        text += first ? " " : (edit_allowed ? line.gap : line.view_gap);
        text += word;
        first = false;
    }
    return text;
}

char upper(int c) {
    return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
}

// The prompt of a group without the choices whose command is not carried out: a word of the
// prompt names its keys by its capital letters ("apNd" is N), and goes when none of them
// works. A group of digit keys keeps its text while one of them works.
std::string available_prompt(const std::vector<const CommandRow*>& keys, std::string_view prompt,
                             bool edit_allowed) {
    const auto works = [&](char key) {
        for (const CommandRow* row : keys)
            if (row->key.letter == key && allowed(*row, edit_allowed) && row->handler) return true;
        return false;
    };
    const std::size_t colon = prompt.find(':');
    if (colon == std::string_view::npos) {
        for (const CommandRow* row : keys)
            if (works(row->key.letter)) return std::string(prompt);
        return std::string(prompt) + " (not available in this version)";
    }
    std::string text(prompt.substr(0, colon + 1));
    std::size_t at = colon + 1;
    bool any = false;
    while (at < prompt.size()) {
        const std::size_t word_begin = prompt.find_first_not_of(' ', at);
        if (word_begin == std::string_view::npos) break;
        std::size_t word_end = prompt.find(' ', word_begin);
        if (word_end == std::string_view::npos) word_end = prompt.size();
        const std::string_view word = prompt.substr(word_begin, word_end - word_begin);
        bool shown = false;
        for (const char c : word)
            if (c >= 'A' && c <= 'Z' && works(c)) shown = true;
        if (shown) {
            text.append(prompt.substr(at, word_end - at));
            any = true;
        }
        at = word_end;
    }
    if (!any) text += " not available in this version";
    return text;
}

// The table is made from the command table's rows: first the commands taken as keys of their
// own, then one entry per key assignment, then the groups' second keys with their prompts.
int fill_text_table(CommandTable& table, bool edit_allowed, std::size_t assignment_count,
                    const KeyTables* tables) {
    auto add = [&](int command, char key, int result) {
        return add_command_entry(table, command, key, result);
    };
    for (const CommandRow& row : command_rows())
        if (row.key.alone && allowed(row, edit_allowed) && !add(row.code, 0, row.code)) return 1;
    for (std::size_t i = 0; i < assignment_count; ++i) {
        const int command = -static_cast<int>(i + 1);
        if (!add(command, 0, command)) return 1;
    }
    for (const CommandRow& group : command_rows()) {
        if (!group.prompt.title) continue;
        const std::vector<const CommandRow*> keys = group_rows(group.code);
        bool shown = false;
        for (const CommandRow* row : keys)
            shown = shown || allowed(*row, edit_allowed);
        if (!shown) continue; // the group is empty in view mode
        table.prompts.push_back(
            {group.code,
             available_prompt(keys,
                              compose_prompt(group.code, group.prompt, keys, edit_allowed, tables),
                              edit_allowed)});
        for (const CommandRow* row : keys)
            if (allowed(*row, edit_allowed) && !add(group.code, row->key.letter, row->code))
                return 1;
    }
    return 0;
}

std::string_view prompt_of(const CommandTable& table, int command) {
    for (const GroupPrompt& p : table.prompts)
        if (p.command == command) return p.text;
    return {};
}

void show(KeyReader& reader, std::string_view text) {
    if (!reader.show_message) return;
    const std::string copy(text);
    reader.show_message(copy.c_str());
}

} // namespace

bool add_command_entry(CommandTable& table, int command, char second_key, int result) {
    if (table.entries.size() >= max_command_entries) return false;
    table.entries.push_back({command, second_key, result});
    return true;
}

int build_text_command_table(CommandTable& table, bool edit_allowed, std::size_t assignment_count,
                             FatalLoadHook fatal, const KeyTables* tables) {
    table = {};
    if (fill_text_table(table, edit_allowed, assignment_count, tables) == 0) return 0;
    if (fatal) fatal(command_table_full_message);
    return 1;
}

std::string bound_key_name(const KeyTables* tables, int command) {
    if (!tables) return {};
    for (const KeyDefinition& d : tables->definitions) {
        if (d.command != command) continue;
        std::string name;
        for (const std::uint16_t key : d.keys) {
            if (!name.empty()) name += ' ';
            name += key_prompt_name(key);
        }
        return name;
    }
    return {};
}

int get_command(KeyReader& reader, const CommandTable& table, bool allow_prompts, int& command) {
    command = 0;
    int character = 0;
    int first = 0;
    if (const int mouse = get_key(reader, true, true, character, first); mouse != 0) return mouse;
    if (first == 0) return character >= 32 ? character : 0;
    // The end of a learn file played for a key assignment: its text goes on.
    if (first == kContinueAssignment) {
        command = first;
        return 0;
    }

    for (;;) {
        const CommandEntry* group_entry = nullptr;
        for (const CommandEntry& e : table.entries) {
            if (e.command != first) continue;
            if (e.second_key == 0) {
                command = e.result;
                return 0;
            }
            group_entry = &e;
            break;
        }
        if (!group_entry || !allow_prompts) return 0;

        show(reader, prompt_of(table, first));
        reader.source->clear_menu_command();
        int second_character = 0;
        int second = ESC;
        // A mouse action, a menu choice or the end of input cancels the prompt like Esc.
        if (learn_item_ready(reader) || reader.source->wait_for_key()) {
            if (get_key(reader, false, true, second_character, second) != 0) second = ESC;
        }
        reader.source->clear_menu_command();
        if (second == ESC) {
            show(reader, "");
            if (reader.restore_cursor) reader.restore_cursor();
            return -1;
        }
        if (second == 0) {
            const char key = upper(second_character);
            if (key != 0)
                for (const CommandEntry& e : table.entries)
                    if (e.command == first && e.second_key == key) {
                        command = e.result;
                        return 0;
                    }
            return 0;
        }
        // Another command key leaves the prompt and counts as a new first key.
        first = second;
    }
}

} // namespace ko::keys
