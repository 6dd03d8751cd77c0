#pragma once
// The help page of the menus, made from the command table: for every menu key (a group of the
// text editor's two-key prompts) its key, its name and each choice the editor carries out,
// with the letter that picks it, what it does, the word the message line shows for it and the
// place of its item in the window's menu bar. The page's prose stays hand-written in a template; a
// note for one choice is attached there by command name, so it follows the choice wherever the
// table puts it.
//
// The template holds the list's place as a line "<!-- menu list -->", and the notes as lines
// "<!-- note NAME: HTML -->" (NAME the command name of the key files), which the page leaves
// out.
#include <map>
#include <string>
#include <string_view>

#include "keys/menu_model.hpp"
#include "platform/outcome.hpp"

namespace ko::keys {

inline constexpr std::string_view kMenuListMarker = "<!-- menu list -->";

// `text` with &, <, > and " written as HTML entities.
std::string html_escaped(std::string_view text);

// What the list shows beside the command table: the key that opens each menu (by the group's
// command code: "F3"), and the notes by command name (HTML as written).
struct MenuListSources {
    std::map<int, std::string> menu_keys;
    std::map<std::string, std::string, std::less<>> notes;
    MenuModel menus; // the window's menu bar, for the labels of the items
};

// The list as HTML: a <dl> with one <dt> per menu key and the choices in its <dd>.
std::string menu_list_html(const MenuListSources& sources);

// The key that opens each menu, as the key file `key_file_text` binds it first ("F3",
// "Alt+F"); menus without a key are left out of the map.
struct [[nodiscard]] MenuKeys : platform::Outcome {
    std::map<int, std::string> keys;
};
MenuKeys menu_keys_of_key_file(std::string_view key_file_text);

struct [[nodiscard]] MenuPage : platform::Outcome {
    std::string html;
};

// The page: `page_template` with its notes taken out and the marker replaced by the list. The
// menu keys are those of the shipped key file `key_file_text`. failed() (EINVAL) when the
// template has no marker or a note names a command that no menu offers, or when the key
// file does not parse.
MenuPage fill_menu_page(std::string_view page_template, std::string_view key_file_text);

} // namespace ko::keys
