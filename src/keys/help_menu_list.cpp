#include "keys/help_menu_list.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

#include "engine/core/dispatch_table.hpp"
#include "keys/key_file.hpp"

namespace ko::keys {

namespace {

using engine::CommandRow;

// A label of the menu bar as the window shows it: without the mnemonic's "&" and without the
// shortcut behind the tab.
std::string shown_label(std::string_view label) {
    label = label.substr(0, label.find('\t'));
    std::string text;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size()) ++i;
        text += label[i];
    }
    return text;
}

// "File > Close": the popup of the window's menu and the item that gives `code`.
std::string window_place(const Menu& menu, int code) {
    for (const MenuItem& popup : menu.popups) {
        Menu inside;
        inside.popups = popup.submenu;
        if (const MenuItem* item = find_menu_item(inside, code))
            return shown_label(popup.label) + " > " + shown_label(item->label);
    }
    return {};
}

// The groups' second keys the editor carries out, in the order of the prompt's words.
std::vector<const CommandRow*> choices_of(int group) {
    std::vector<const CommandRow*> rows;
    for (const CommandRow& row : engine::command_rows())
        if (row.key.group == group && row.key.letter != 0 && row.handler) rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) {
        return a->key.slot < b->key.slot;
    });
    return rows;
}

// The prompt's word that picks `row`: its own, or for a choice without one the word of the
// group that names its letter by a capital ("find-Case/Dir/Word-toggle" for D and W).
std::string_view word_of(const CommandRow& row, const std::vector<const CommandRow*>& choices) {
    if (*row.key.word) return row.key.word;
    for (const CommandRow* other : choices)
        for (const char* c = other->key.word; *c; ++c)
            if (*c == row.key.letter && *c >= 'A' && *c <= 'Z') return other->key.word;
    return row.name;
}

// What the choices do that neither the window's menu nor the prompt's longer word says: the
// prompt words of these name them by a shortened or shared word.
constexpr std::pair<std::string_view, std::string_view> kWordings[] = {
    {"FILE_E", "Save and close"},
    {"FILE_N", "New file in this window"},
    {"FORMAT_D", "Toggle find direction"},
    {"FORMAT_W", "Toggle find word"},
    {"WINDOW_N", "New window"},
};

// A label of the window's menu without its trailing "..." (the place beside it keeps it).
std::string without_dots(std::string label) {
    while (!label.empty() && (label.back() == '.' || label.back() == ' '))
        label.pop_back();
    return label;
}

// What the choice does, as the page names it: the text of its item in the window's menu, or
// the longer word of the view prompt with blanks for its hyphens ("Find in files" where the
// edit prompt has only room for "Find"), or the prompt's own word.
std::string wording_of(const CommandRow& row, const std::vector<const CommandRow*>& choices,
                       const Menu& menu) {
    for (const auto& [name, wording] : kWordings)
        if (name == row.name) return std::string(wording);
    for (const MenuItem& popup : menu.popups) {
        Menu inside;
        inside.popups = popup.submenu;
        if (const MenuItem* item = find_menu_item(inside, row.code))
            return without_dots(shown_label(item->label));
    }
    if (row.key.view_word) {
        std::string text(row.key.view_word);
        text.erase(0, text.find_first_not_of(' '));
        for (char& c : text)
            if (c == '-') c = ' ';
        return text;
    }
    return std::string(word_of(row, choices));
}

// True when the prompt's word reads as the wording: "Append-to" as "Append To".
bool reads_alike(std::string_view word, std::string_view wording) {
    if (word.size() != wording.size()) return false;
    const auto folded = [](char c) {
        return c == '-' || c == '_'
                   ? ' '
                   : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    for (std::size_t i = 0; i < word.size(); ++i)
        if (folded(word[i]) != folded(wording[i])) return false;
    return true;
}

std::string_view trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

constexpr std::string_view kNoteOpen = "<!-- note ";
constexpr std::string_view kCommentClose = "-->";

} // namespace

std::string html_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string menu_list_html(const MenuListSources& sources) {
    std::string html = "<dl>\n";
    for (const CommandRow& group : engine::command_rows()) {
        // The menus have a title with a colon and words behind it; the markers' digit groups
        // are described with the keys.
        if (!group.prompt.title) continue;
        const std::string_view title = group.prompt.title;
        const std::size_t colon = title.find(':');
        if (colon == std::string_view::npos) continue;
        const std::vector<const CommandRow*> choices = choices_of(group.code);
        if (choices.empty()) continue;
        html += "<dt>";
        if (const auto key = sources.menu_keys.find(group.code); key != sources.menu_keys.end())
            html += "<kbd>" + html_escaped(key->second) + "</kbd> ";
        html += html_escaped(title.substr(0, colon)) + "</dt>\n<dd><ul>\n";
        for (const CommandRow* row : choices) {
            const std::string place = window_place(sources.menus.text, row->code);
            const std::string_view word = word_of(*row, choices);
            const std::string wording = wording_of(*row, choices, sources.menus.text);
            html += "<li><kbd>" + html_escaped(std::string(1, row->key.letter)) + "</kbd> " +
                    html_escaped(wording);
            // The prompt's word beside it, so that the prompt line can be read with the page.
            std::vector<std::string> beside;
            if (!reads_alike(word, wording)) beside.push_back("prompt: " + std::string(word));
            if (!place.empty()) beside.push_back("window: " + place);
            for (std::size_t i = 0; i < beside.size(); ++i)
                html += (i == 0 ? " (" : "; ") + html_escaped(beside[i]);
            if (!beside.empty()) html += ")";
            if (const auto note = sources.notes.find(row->name); note != sources.notes.end())
                html += ": " + note->second;
            html += "</li>\n";
        }
        html += "</ul></dd>\n";
    }
    html += "</dl>";
    return html;
}

MenuKeys menu_keys_of_key_file(std::string_view key_file_text) {
    // The key file's parser writes the first key of every command into the menus it is
    // given: a menu holding one item per menu key collects the keys that open them.
    std::vector<MenuRow> rows{{MenuRowKind::popup, 0, "keys"}};
    for (const CommandRow& row : engine::command_rows())
        if (row.prompt.title) rows.push_back({MenuRowKind::item, row.code, ""});
    rows.push_back({MenuRowKind::end_popup, 0, {}});
    MenuModel model;
    model.text = build_menu(rows.data(), rows.size());
    std::vector<KeyDefinition> definitions;
    MenuKeys found;
    if (platform::Outcome parsed = parse_key_file(key_file_text, "ko.key", definitions, &model);
        parsed.failed()) {
        found.error = EINVAL;
        found.message = std::move(parsed.message);
        return found;
    }
    for (const MenuItem& item : model.text.popups.front().submenu) {
        const std::size_t tab = item.label.find('\t');
        if (tab != std::string::npos) found.keys[item.id] = item.label.substr(tab + 1);
    }
    return found;
}

MenuPage fill_menu_page(std::string_view page_template, std::string_view key_file_text) {
    MenuPage page;
    const auto refuse = [&page](std::string message) {
        page.error = EINVAL;
        page.message = std::move(message);
        return page;
    };
    MenuListSources sources;
    MenuKeys keys = menu_keys_of_key_file(key_file_text);
    if (keys.failed()) return refuse(keys.message);
    sources.menu_keys = std::move(keys.keys);
    sources.menus = make_menu_model();
    std::vector<std::string_view> lines;
    bool marked = false;
    for (std::size_t at = 0; at < page_template.size();) {
        std::size_t end = page_template.find('\n', at);
        if (end == std::string_view::npos) end = page_template.size();
        const std::string_view line = page_template.substr(at, end - at);
        at = end + 1;
        const std::string_view text = trimmed(line);
        if (text.starts_with(kNoteOpen) && text.ends_with(kCommentClose)) {
            const std::string_view note = text.substr(
                kNoteOpen.size(), text.size() - kNoteOpen.size() - kCommentClose.size());
            const std::size_t colon = note.find(':');
            if (colon != std::string_view::npos)
                sources.notes[std::string(trimmed(note.substr(0, colon)))] =
                    std::string(trimmed(note.substr(colon + 1)));
            continue;
        }
        marked = marked || text == kMenuListMarker;
        lines.push_back(line);
    }
    if (!marked) return refuse("the template has no line " + std::string(kMenuListMarker));
    for (const auto& [name, html] : sources.notes) {
        const CommandRow* row = engine::find_command(engine::command_code(name.c_str()));
        if (!row || !row->handler || row->key.letter == 0)
            return refuse("a note names " + name + ", which no menu offers");
    }
    for (const std::string_view line : lines) {
        page.html += trimmed(line) == kMenuListMarker ? menu_list_html(sources) : std::string(line);
        page.html += '\n';
    }
    return page;
}

} // namespace ko::keys
