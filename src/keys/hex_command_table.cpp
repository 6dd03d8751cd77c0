#include "keys/hex_command_table.hpp"

#include <string>
#include <string_view>

#include "engine/core/command_codes.hpp"
#include "hex/hex_search_commands.hpp"

namespace ko::keys {

namespace {

using namespace ko::engine;

// The group-size commands have no name: they are the menu items "Group by Byte" … "Quad word".
constexpr int kGroupByte = 68;
constexpr int kGroupWord = 69;
constexpr int kGroupDword = 70;
constexpr int kGroupQword = 71;

struct HexGroupKey {
    char key;
    int result;
};

// A group's prompt line keeps the words whose key is offered: a word names its key by its
// first capital letter ("goto-Byte" is B; "Byte/Word/Dword/Qword" names four).
std::string offered_prompt(std::string_view prompt, const CommandTable& table, int group) {
    const auto offered = [&](char key) {
        for (const CommandEntry& e : table.entries)
            if (e.command == group && e.second_key == key) return true;
        return false;
    };
    const std::size_t colon = prompt.find(':');
    std::string text(prompt.substr(0, colon + 1));
    std::size_t at = colon + 1;
    while (at < prompt.size()) {
        const std::size_t begin = prompt.find_first_not_of(' ', at);
        if (begin == std::string_view::npos) break;
        std::size_t end = prompt.find(' ', begin);
        if (end == std::string_view::npos) end = prompt.size();
        const std::string_view word = prompt.substr(begin, end - begin);
        // A word without a capital ("group") names no key and stays.
        bool shown = word.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
        for (const char c : word)
            if (c >= 'A' && c <= 'Z') {
                // "group Byte/Word/Dword/Qword" names four keys: one of them is enough.
                if (offered(c)) shown = true;
                if (word.find('/') == std::string_view::npos) break;
            }
        if (shown) text.append(prompt.substr(at, end - at));
        at = end;
    }
    return text;
}

void add_group(CommandTable& table, int group, std::string_view prompt,
               std::initializer_list<HexGroupKey> keys) {
    bool any = false;
    for (const HexGroupKey& k : keys) {
        add_command_entry(table, group, k.key, k.result);
        add_command_entry(table, k.result, 0, k.result);
        any = true;
    }
    if (any) table.prompts.push_back({group, offered_prompt(prompt, table, group)});
}

} // namespace

void build_hex_command_table(CommandTable& table, bool edit_allowed, bool held_as_text) {
    table = {};
    const auto single = [&](int code) { add_command_entry(table, code, 0, code); };
    for (const int code : {NPAGE, PPAGE, DOWN, UP, RIGHT, LEFT, TAB, LBEGIN, LEND, PBEGIN, PEND,
                           FBEGIN, FEND, BTAB, ESC})
        single(code);
    const bool search = hex::hex_search_available();
    if (search) single(FINDSTR);
    if (search && edit_allowed) single(REPLSTR);
    if (search) single(NEXTSTR);
    single(HELP);
    // Insert mode, deleting bytes and undo come beside the overwriting of the parts.
    if (edit_allowed)
        for (const int code : {INSREPL, DELCHAR, BACKSPACE})
            single(code);

    // A text's copy belongs to its window: files are opened and saved from there. A file of
    // its own is also saved under another name or appended elsewhere, even in view mode.
    constexpr std::string_view kFilePrompt =
        "F3 FILE: Quit  Write-to  Append-to  Save  save&Exit  Pick  New  Reload";
    if (edit_allowed && held_as_text)
        add_group(table, FILE, "F3 FILE: Quit    Pick    Save", {{'Q', FILE_Q}, {'S', FILE_S}});
    else if (edit_allowed)
        add_group(table, FILE, kFilePrompt,
                  {{'Q', FILE_Q},
                   {'W', FILE_W},
                   {'A', FILE_A},
                   {'S', FILE_S},
                   {'E', FILE_E},
                   {'P', FILE_P},
                   {'N', FILE_N},
                   {'R', FILE_R}});
    else if (held_as_text)
        add_group(table, FILE, "F3 FILE: Quit    Pick", {{'Q', FILE_Q}});
    else
        add_group(table, FILE, kFilePrompt,
                  {{'Q', FILE_Q}, {'W', FILE_W}, {'A', FILE_A}, {'P', FILE_P}});
    if (edit_allowed)
        add_group(table, BLOCK, "F4 BLOCK: Begin End Copy Save Append Read Unset Yank",
                  {{'B', BLOCK_B},
                   {'E', BLOCK_E},
                   {'C', BLOCK_C},
                   {'S', BLOCK_S},
                   {'A', BLOCK_A},
                   {'R', BLOCK_R},
                   {'U', BLOCK_U},
                   {'Y', BLOCK_Y}});
    if (held_as_text)
        add_group(table, FORMAT, "F5 FORMAT: Text-edit  group Byte/Word/Dword/Qword",
                  {{'T', FORMAT_T},
                   {'B', kGroupByte},
                   {'W', kGroupWord},
                   {'D', kGroupDword},
                   {'Q', kGroupQword}});
    else
        add_group(table, FORMAT, "F5 FORMAT: group Byte/Word/Dword/Qword",
                  {{'B', kGroupByte}, {'W', kGroupWord}, {'D', kGroupDword}, {'Q', kGroupQword}});
    if (edit_allowed)
        add_group(table, MISC,
                  "F6 MISC: Last-changed-byte    Goto-block    goto-Byte    Undo    Redo",
                  {{'L', MISC_L}, {'G', MISC_G}, {'B', MISC_B}, {'U', MISC_U}, {'R', MISC_R}});
    else
        add_group(table, MISC, "F6 MISC: Goto-block    goto-Byte", {{'G', MISC_G}, {'B', MISC_B}});
    if (edit_allowed) single(SHELL);
    single(QUIT_ALL); // leaves the hex editor as F3 Q does
    for (int n = 0; n < 10; ++n)
        add_command_entry(table, MARK_SET, static_cast<char>('0' + n), MARK_SET + n);
    table.prompts.push_back({MARK_SET, "^Z set marker 0-9"});
    for (int n = 0; n < 10; ++n)
        add_command_entry(table, MARK_GO, static_cast<char>('0' + n), MARK_GO + n);
    table.prompts.push_back({MARK_GO, "^G goto marker 0-9"});
}

} // namespace ko::keys
