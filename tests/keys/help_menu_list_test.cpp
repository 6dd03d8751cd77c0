// The help page's list of the menu keys, made from the command table.
#include "keys/help_menu_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "engine/core/dispatch_table.hpp"
#include "key_test_support.hpp"

namespace ko::keys {
namespace {

using test::data_dir;
using test::read_text;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The label's text without the mnemonic's "&" and the shortcut behind the tab.
std::string without_mnemonic(const std::string& label) {
    std::string text;
    const std::size_t end = std::min(label.find('\t'), label.size());
    for (std::size_t i = 0; i < end; ++i)
        if (label[i] != '&' || i + 1 == end) text += label[i];
    return text;
}

MenuListSources shipped_sources() {
    MenuListSources sources;
    const MenuKeys keys = menu_keys_of_key_file(read_text(data_dir() + "/ko.key"));
    EXPECT_FALSE(keys.failed()) << keys.message;
    sources.menu_keys = keys.keys;
    sources.menus = make_menu_model();
    return sources;
}

// The second key of a menu key that the editor carries out: the terminal offers it.
const engine::CommandRow* offered_choice(int code) {
    const engine::CommandRow* row = engine::find_command(code);
    if (!row || !row->handler || row->key.letter == 0 || row->key.group == 0) return nullptr;
    const engine::CommandRow* group = engine::find_command(row->key.group);
    if (!group || !group->prompt.title ||
        std::string_view(group->prompt.title).find(':') == std::string_view::npos)
        return nullptr;
    return row;
}

// Every item of the window's menu that a menu key offers too is listed once, on the line of
// its letter, with its window label; and every letter the terminal offers is listed.
TEST(HelpMenuList, EveryItemOfTheMenuModelAppearsWithItsLetter) {
    const MenuListSources sources = shipped_sources();
    const std::vector<std::string> lines = lines_of(menu_list_html(sources));
    int listed = 0;
    for (const std::string& line : lines)
        if (line.starts_with("<li>")) ++listed;
    int offered = 0;
    for (const engine::CommandRow& row : engine::command_rows())
        if (offered_choice(row.code)) ++offered;
    EXPECT_EQ(listed, offered);
    EXPECT_GT(offered, 40);

    int checked = 0;
    for (const MenuItem& popup : sources.menus.text.popups) {
        for (const MenuItem& item : popup.submenu) {
            const engine::CommandRow* row = item.popup ? nullptr : offered_choice(item.id);
            if (!row) continue;
            SCOPED_TRACE(row->name);
            const std::string start = std::string("<li><kbd>") + row->key.letter + "</kbd> ";
            const std::string place =
                html_escaped(without_mnemonic(popup.label) + " > " + without_mnemonic(item.label));
            int found = 0;
            for (const std::string& line : lines)
                if (line.starts_with(start) && line.find(place) != std::string::npos) ++found;
            EXPECT_EQ(found, 1) << start << place;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
}

// Each choice says what it does: no two choices of one menu read alike (the prompt's words
// are short and shared: F5's C, D and W all show "find-Case/Dir/Word-toggle"), and where the
// prompt's word is only a short form the page gives the long one with the word beside it.
TEST(HelpMenuList, EachChoiceSaysWhatItDoes) {
    const std::vector<std::string> lines = lines_of(menu_list_html(shipped_sources()));
    std::vector<std::string> wordings;
    for (const std::string& line : lines) {
        if (line.starts_with("<dt>")) wordings.clear();
        if (!line.starts_with("<li><kbd>")) continue;
        const std::size_t start = line.find("</kbd> ") + 7;
        const std::string wording = line.substr(start, line.find(" (", start) - start);
        SCOPED_TRACE(line);
        EXPECT_FALSE(wording.empty());
        EXPECT_EQ(std::count(wordings.begin(), wordings.end(), wording), 0);
        wordings.push_back(wording);
    }
    const struct {
        const char* menu;
        const char* choice;
    } expected[] = {
        {"<kbd>F3</kbd> FILE", "<li><kbd>F</kbd> Find in files (prompt: Find)</li>"},
        {"<kbd>F3</kbd> FILE", "<li><kbd>S</kbd> Save (window: File &gt; Save)</li>"},
        {"<kbd>F3</kbd> FILE",
         "<li><kbd>W</kbd> Save As (prompt: Write-to; window: File &gt; Save As ...)</li>"},
        {"<kbd>F5</kbd> FORMAT",
         "<li><kbd>D</kbd> Toggle find direction (prompt: find-Case/Dir/Word-toggle)</li>"},
        {"<kbd>F5</kbd> FORMAT",
         "<li><kbd>W</kbd> Toggle find word (prompt: find-Case/Dir/Word-toggle)</li>"},
        {"<kbd>F4</kbd> BLOCK", "<li><kbd>C</kbd> Copy (prompt: Cp; window: Block &gt; Copy)</li>"},
    };
    for (const auto& c : expected) {
        std::string menu;
        bool found = false;
        for (const std::string& line : lines) {
            if (line.starts_with("<dt>")) menu = line;
            if (line == c.choice) found = menu.find(c.menu) != std::string::npos;
            if (found) break;
        }
        EXPECT_TRUE(found) << c.menu << ": " << c.choice;
    }
}

TEST(HelpMenuList, MenuKeysComeFromTheKeyFile) {
    const MenuListSources sources = shipped_sources();
    const std::string html = menu_list_html(sources);
    for (const char* title : {"<dt><kbd>F3</kbd> FILE</dt>", "<dt><kbd>F4</kbd> BLOCK</dt>",
                              "<dt><kbd>F7</kbd> LEARN</dt>", "<dt><kbd>F8</kbd> WINDOW</dt>"})
        EXPECT_NE(html.find(title), std::string::npos) << title;
    // A key file that binds FILE to another key first names that key.
    const MenuKeys keys = menu_keys_of_key_file("FILE=KEY_ALT_X\nFILE=KEY_F3\n");
    ASSERT_FALSE(keys.failed()) << keys.message;
    EXPECT_EQ(keys.keys.at(engine::command_code("FILE")), "Alt+X");
    EXPECT_EQ(keys.keys.count(engine::command_code("BLOCK")), 0u);
}

TEST(HelpMenuList, HtmlSpecialCharactersAreEscaped) {
    const struct {
        const char* text;
        const char* html;
    } cases[] = {
        {"save&Exit", "save&amp;Exit"},
        {"a<b>c", "a&lt;b&gt;c"},
        {"\"quoted\"", "&quot;quoted&quot;"},
        {"plain 8=UTF-8", "plain 8=UTF-8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(html_escaped(c.text), c.html) << c.text;
    // The terminal's word "save&Exit" of FILE_E reaches the page escaped.
    const std::string html = menu_list_html(shipped_sources());
    EXPECT_NE(html.find("<kbd>E</kbd> Save and close (prompt: save&amp;Exit)"), std::string::npos);
    EXPECT_EQ(html.find("save&Exit"), std::string::npos);
}

TEST(HelpMenuList, TheTemplateKeepsItsProseAndAttachesNotesByCommandName) {
    const std::string key_file = "FILE=KEY_F3\n";
    const MenuPage page =
        fill_menu_page("<p>Before &amp; after.</p>\n"
                       "  <!-- note FILE_C: the <a href=\"r.htm\">copies</a> -->\n"
                       "<!-- menu list -->\n"
                       "<p>End</p>\n",
                       key_file);
    ASSERT_FALSE(page.failed()) << page.message;
    const std::vector<std::string> lines = lines_of(page.html);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "<p>Before &amp; after.</p>");
    EXPECT_EQ(lines[1], "<dl>");
    EXPECT_EQ(lines.back(), "<p>End</p>");
    EXPECT_EQ(page.html.find("note FILE_C"), std::string::npos);
    int noted = 0;
    for (const std::string& line : lines) {
        if (line.find("copies</a>") == std::string::npos) continue;
        ++noted;
        EXPECT_TRUE(line.starts_with("<li><kbd>C</kbd> Recover copies (prompt: Copies;")) << line;
        EXPECT_TRUE(line.ends_with(": the <a href=\"r.htm\">copies</a></li>")) << line;
    }
    EXPECT_EQ(noted, 1);

    const struct {
        const char* page_template;
        const char* key_file;
        const char* says;
    } refused[] = {
        {"<p>no list</p>\n", "", "has no line <!-- menu list -->"},
        {"<!-- note NO_SUCH: x -->\n<!-- menu list -->\n", "", "a note names NO_SUCH"},
        {"<!-- note FILE: x -->\n<!-- menu list -->\n", "", "a note names FILE"},
        {"<!-- menu list -->\n", "FILE=KEY_NOPE\n", "unknown key-code"},
    };
    for (const auto& c : refused) {
        const MenuPage failed = fill_menu_page(c.page_template, c.key_file);
        EXPECT_EQ(failed.error, EINVAL) << c.page_template;
        EXPECT_NE(failed.message.find(c.says), std::string::npos) << failed.message;
        EXPECT_TRUE(failed.html.empty());
    }
}

// What the program shows and installs is the page made from the template at the build.
TEST(HelpMenuList, TheBuiltPageIsTheGeneratedOne) {
    const char* bin = std::getenv("KO_BIN_DIR");
    ASSERT_TRUE(bin && *bin);
    const MenuPage page = fill_menu_page(read_text(data_dir() + "/help/menus.htm"),
                                         read_text(data_dir() + "/ko.key"));
    ASSERT_FALSE(page.failed()) << page.message;
    EXPECT_EQ(read_text(std::string(bin) + "/help/menus.htm"), page.html);
}

} // namespace
} // namespace ko::keys
