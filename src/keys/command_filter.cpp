#include "keys/command_filter.hpp"

#include <iterator>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/learn/learn_buffer.hpp"

namespace ko::keys {

namespace {

using namespace ko::engine;

// Commands passed on as they are, before the group results.
constexpr struct {
    int command;
    bool edit_only;
} single_commands[] = {
    {NPAGE, false},  {PPAGE, false},    {DOWN, false},    {UP, false},       {RIGHT, false},
    {LEFT, false},   {LBEGIN, false},   {LEND, false},    {SNPAGE, false},   {SPPAGE, false},
    {SDOWN, false},  {SUP, false},      {SRIGHT, false},  {SLEFT, false},    {SLBEGIN, false},
    {SLEND, false},  {WLEFT, false},    {WRIGHT, false},  {SWLEFT, false},   {SWRIGHT, false},
    {TAB, false},    {CODE, true},      {PBEGIN, false},  {PEND, false},     {FBEGIN, false},
    {FEND, false},   {SPBEGIN, false},  {SPEND, false},   {SFBEGIN, false},  {SFEND, false},
    {INSREPL, true}, {BACKSPACE, true}, {DELCHAR, true},  {BTAB, false},     {DELLINE, true},
    {ENTER, false},  {ESC, false},      {FINDSTR, false}, {REPLSTR, true},   {NEXTSTR, false},
    {LISTOC, false}, {TABCHAR, true},   {HELP, false},    {COPYCLIP, false}, {PASTECLIP, true},
    {CUTCLIP, true}, {QUIT_ALL, false}, {SUSPEND, false},
};
static_assert(std::size(single_commands) == 48);

struct GroupKey {
    char key;
    int result;
    bool edit_only;
    bool passed_alone; // also accepted as a command of its own
};

struct Group {
    int command;
    std::string_view prompt;
    std::string_view view_prompt; // empty: the group is empty in view mode
    const GroupKey* keys;
    std::size_t count;
};

constexpr GroupKey print_keys[] = {{'S', PRINT_S, false, true},
                                   {'F', PRINT_F, false, true},
                                   {'W', PRINT_W, false, true},
                                   {'P', PRINT_P, false, true}};
constexpr GroupKey file_keys[] = {
    {'W', FILE_W, false, true}, {'A', FILE_A, false, true}, {'Q', FILE_Q, false, true},
    {'P', FILE_P, false, true}, {'F', FILE_F, false, true}, {'S', FILE_S, true, true},
    {'E', FILE_E, true, true},  {'N', FILE_N, true, true},  {'R', FILE_R, true, true},
    {'D', FILE_D, true, true},  {'C', FILE_C, true, true}};
constexpr GroupKey block_keys[] = {
    {'B', BLOCK_B, true, true}, {'E', BLOCK_E, true, true}, {'A', BLOCK_ALL, true, true},
    {'Y', BLOCK_Y, true, true}, {'C', BLOCK_C, true, true}, {'M', BLOCK_M, true, true},
    {'S', BLOCK_S, true, true}, {'N', BLOCK_A, true, true}, {'R', BLOCK_R, true, true},
    {'F', BLOCK_F, true, true}, {'P', BLOCK_P, true, true}, {'O', BLOCK_O, true, true},
    {'I', BLOCK_I, true, true}, {'L', BLOCK_L, true, true}, {'U', BLOCK_U, true, true},
    {'W', BLOCK_W, true, true}, {'H', BLOCK_H, true, true}, {'G', GOTO_BLOCK, true, true},
    {'T', BLOCK_T, true, true}};
// Toggling the find word option changes no text, so view mode keeps it as its prompt says.
constexpr GroupKey format_keys[] = {
    {'C', FORMAT_C, false, true}, {'D', FORMAT_D, false, true}, {'W', FORMAT_W, false, true},
    {'I', FORMAT_I, true, true},  {'U', FORMAT_U, true, false}, {'T', FORMAT_T, false, true},
    {'H', FORMAT_H, false, true}, {'L', FORMAT_L, true, true},  {'8', FORMAT_8, true, false}};
constexpr GroupKey misc_keys[] = {{'M', MISC_M, false, true}, {'L', MISC_L, true, true},
                                  {'U', MISC_U, true, true},  {'R', MISC_R, true, true},
                                  {'D', MISC_D, true, true},  {'E', MISC_E, true, true},
                                  {'G', MISC_G, false, true}, {'C', MISC_C, false, true},
                                  {'P', MISC_P, false, true}, {'N', MISC_N, false, true}};
constexpr GroupKey learn_keys[] = {{'B', LEARN_B, false, true},   {'E', LEARN_E, false, true},
                                   {'W', LEARN_W, false, true},   {'R', LEARN_R, false, true},
                                   {'X', LEARN_X, false, true},   {'L', LEARN_BLOCK, false, true},
                                   {'F', LEARN_FILE, false, true}};
constexpr GroupKey window_keys[] = {
    {'N', WINDOW_N, true, true},        {'C', WINDOW_C, true, true},
    {'L', SWITCH_WINDOW_L, true, true}, {'I', SWITCH_WINDOW_I, true, true},
    {'G', SWITCH_WINDOW_G, true, true}, {'E', SWITCH_WINDOW_E, true, true},
    {'P', WINDOW_P, true, true},        {'T', WINDOW_T, true, true}};
constexpr GroupKey mark_set_keys[] = {
    {'0', MARK_SET, false, false},     {'1', MARK_SET + 1, false, false},
    {'2', MARK_SET + 2, false, false}, {'3', MARK_SET + 3, false, false},
    {'4', MARK_SET + 4, false, false}, {'5', MARK_SET + 5, false, false},
    {'6', MARK_SET + 6, false, false}, {'7', MARK_SET + 7, false, false},
    {'8', MARK_SET + 8, false, false}, {'9', MARK_SET + 9, false, false}};
constexpr GroupKey mark_go_keys[] = {
    {'0', MARK_GO, false, false},     {'1', MARK_GO + 1, false, false},
    {'2', MARK_GO + 2, false, false}, {'3', MARK_GO + 3, false, false},
    {'4', MARK_GO + 4, false, false}, {'5', MARK_GO + 5, false, false},
    {'6', MARK_GO + 6, false, false}, {'7', MARK_GO + 7, false, false},
    {'8', MARK_GO + 8, false, false}, {'9', MARK_GO + 9, false, false}};

#define KO_GROUP(keys) keys, std::size(keys)
constexpr Group text_groups[] = {
    {PRINT, "PRINTER: Setup  Font  Wrap  Print", "PRINTER: Setup  Font  Wrap  Print",
     KO_GROUP(print_keys)},
    {FILE, "FILE: Quit Write-to Append-to Save save&Exit Pick New Reload Del Find Copies",
     "FILE: Quit  Write-to  Append-to  Pick   Find-in-files", KO_GROUP(file_keys)},
    {BLOCK, "BLOCK: Beg End All Yank Cp Mv Sav apNd Rd Flip fIll Line Un Wrap uP lO sH Go psT", "",
     KO_GROUP(block_keys)},
    {FORMAT,
     "FORMAT: find-Case/Dir/Word-toggle Indent-toggle Unicode-toggle TabSz Hex Lastcol 8=UTF-8",
     "FORMAT: find-Case/Dir/Word-toggle TabSize Hex", KO_GROUP(format_keys)},
    {MISC, "MISC: Match-chr Last-line Go-ln go-Col go-Pg pg-Nr Undo Redo unDo-line rEdo-line",
     "MISC: Match-char    Goto-line    goto-Col    goto-Page    page-Number", KO_GROUP(misc_keys)},
    {LEARN, "LEARN: Begin  End  Write_to  Read  eXecute_one  execute_bLock  execute_File",
     "LEARN: Begin  End  Write_to  Read  eXecute_one  execute_bLock  execute_File",
     KO_GROUP(learn_keys)},
    {WINDOW, "WINDOW: New Prev Comp Transfer ign-Lead-sp Ign-trail-sp iGn-all-sp ig-Empty-ln", "",
     KO_GROUP(window_keys)},
    {MARK_SET, "^Z set marker 0-9", "^Z set marker 0-9", KO_GROUP(mark_set_keys)},
    {MARK_GO, "^G goto marker 0-9", "^G goto marker 0-9", KO_GROUP(mark_go_keys)},
};
#undef KO_GROUP

char upper(int c) {
    return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
}

// The prompt of a group without the choices whose command is not carried out: a word of the
// prompt names its keys by its capital letters ("apNd" is N), and goes when none of them
// works. A group of digit keys keeps its text while one of them works.
std::string available_prompt(const Group& g, std::string_view prompt, bool edit_allowed) {
    const auto works = [&](char key) {
        for (std::size_t i = 0; i < g.count; ++i) {
            const GroupKey& k = g.keys[i];
            if (k.key == key && (edit_allowed || !k.edit_only) && command_available(k.result))
                return true;
        }
        return false;
    };
    const std::size_t colon = prompt.find(':');
    if (colon == std::string_view::npos) {
        for (std::size_t i = 0; i < g.count; ++i)
            if (works(g.keys[i].key)) return std::string(prompt);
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

int fill_text_table(CommandTable& table, bool edit_allowed, std::size_t assignment_count) {
    auto add = [&](int command, char key, int result) {
        return add_command_entry(table, command, key, result);
    };
    for (const auto& c : single_commands)
        if ((edit_allowed || !c.edit_only) && !add(c.command, 0, c.command)) return 1;
    for (const Group& g : text_groups)
        for (std::size_t i = 0; i < g.count; ++i) {
            const GroupKey& k = g.keys[i];
            if (k.passed_alone && (edit_allowed || !k.edit_only) && !add(k.result, 0, k.result))
                return 1;
        }
    if (edit_allowed && !add(SHELL, 0, SHELL)) return 1;
    for (std::size_t i = 0; i < assignment_count; ++i) {
        const int command = -static_cast<int>(i + 1);
        if (!add(command, 0, command)) return 1;
    }
    for (const Group& g : text_groups) {
        const bool shown = edit_allowed || !g.view_prompt.empty();
        if (!shown) continue;
        table.prompts.push_back(
            {g.command,
             available_prompt(g, edit_allowed ? g.prompt : g.view_prompt, edit_allowed)});
        for (std::size_t i = 0; i < g.count; ++i) {
            const GroupKey& k = g.keys[i];
            if ((edit_allowed || !k.edit_only) && !add(g.command, k.key, k.result)) return 1;
        }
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
                             FatalLoadHook fatal) {
    table = {};
    if (fill_text_table(table, edit_allowed, assignment_count) == 0) return 0;
    if (fatal) fatal(command_table_full_message);
    return 1;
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
