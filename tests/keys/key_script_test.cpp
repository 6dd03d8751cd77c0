#include "keys/key_script.hpp"

#include <gtest/gtest.h>

#include "engine/core/command_codes.hpp"
#include "key_test_support.hpp"
#include "keys/key_codes.hpp"
#include "keys/key_command_source.hpp"
#include "keys/key_names.hpp"
#include "keys/window_byte_reader.hpp"

namespace ko::keys {
namespace {

// Every named key a single press gives comes back as its own key code through the window
// front end's events and the shipped "ibm" section.
TEST(KeyScript, EveryPressableKeyNameRoundTripsThroughTheIbmSection) {
    KeyTables tables;
    tables.terminal =
        test::terminal_section(test::read_text(test::data_dir() + "/term.cod"), "ibm");
    std::vector<int> codes;
    for (const KeyNameRow& row : key_name_table)
        codes.push_back(row.code);
    for (char c = 'A'; c <= 'Z'; ++c)
        codes.push_back(key_alt(c));
    int pressed = 0;
    for (const int code : codes) {
        // Tab, Esc, Backspace and Enter are typed characters in the window front end.
        if (code == KEY_TAB || code == KEY_ESC || code == KEY_BACKSPACE || code == KEY_ENTER)
            continue;
        HostKeyPress press;
        if (!host_press_for_key(code, press)) {
            EXPECT_TRUE(code == KEY_BEG) << key_display_name(code);
            continue;
        }
        std::vector<KeyEvent> events;
        if (!key_events_for_item(key_display_name(code), events)) {
            // Alt with the letters of the menu bar opens the menus instead.
            const std::string menu_letters = "FDOAINW";
            EXPECT_NE(menu_letters.find(static_cast<char>(code - KEY_ALT_BASE)), std::string::npos)
                << key_display_name(code);
            continue;
        }
        WindowInput input;
        for (const KeyEvent& e : events)
            push_key_event(input, e);
        WindowKeySource source(input);
        KeyReader reader;
        reader.source = &source;
        reader.tables = &tables;
        const KeyRead k = read_key(reader, false, false);
        EXPECT_EQ(k.code, code) << key_display_name(code);
        ++pressed;
    }
    EXPECT_GT(pressed, 60);
}

TEST(KeyScript, ItemsGiveCharactersControlKeysOrNothing) {
    std::vector<KeyEvent> events;
    EXPECT_TRUE(key_events_for_item("^k", events));
    EXPECT_TRUE(key_events_for_item("ab", events));
    EXPECT_FALSE(key_events_for_item("KEY_NOSUCH", events));
    EXPECT_FALSE(key_events_for_item("KEY_BEG", events));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, key_event_character);
    EXPECT_EQ(events[0].code, 11);
    EXPECT_EQ(events[2].code, 'b');
}

} // namespace
} // namespace ko::keys
