// Nothing is offered that does nothing: the two-key prompts name only letters whose command
// the editor carries out, and every key of the shipped ko.key reaches a command the editor
// either carries out or reports as not available (never a key that silently does nothing).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/dispatch_table.hpp"
#include "key_test_support.hpp"
#include "keys/command_filter.hpp"
#include "keys/menu_model.hpp"

namespace ko::keys {
namespace {

// The entries of `group` with second key `key`.
bool letter_works(const CommandTable& table, int group, char key) {
    for (const CommandEntry& e : table.entries)
        if (e.command == group && e.second_key == key && ko::engine::command_available(e.result))
            return true;
    return false;
}

TEST(OfferedCommands, PromptsNameOnlyLettersThatWork) {
    for (const bool edit_allowed : {true, false}) {
        CommandTable table;
        ASSERT_EQ(build_text_command_table(table, edit_allowed, 0), 0);
        for (const GroupPrompt& prompt : table.prompts) {
            const std::size_t colon = prompt.text.find(':');
            if (colon == std::string::npos) continue; // the marker prompts name digits
            // Each word of the prompt holds the capital letter of its key.
            std::size_t at = colon + 1;
            while ((at = prompt.text.find_first_not_of(' ', at)) != std::string::npos) {
                std::size_t end = prompt.text.find(' ', at);
                if (end == std::string::npos) end = prompt.text.size();
                const std::string word = prompt.text.substr(at, end - at);
                at = end;
                if (prompt.text.find("not available in this version") != std::string::npos) break;
                bool works = false;
                for (const char c : word)
                    if (c >= 'A' && c <= 'Z' && letter_works(table, prompt.command, c))
                        works = true;
                EXPECT_TRUE(works) << prompt.text << ": " << word;
            }
            // And every working letter of the group is named.
            for (const CommandEntry& e : table.entries) {
                if (e.command != prompt.command || e.second_key < 'A' || e.second_key > 'Z')
                    continue;
                if (!ko::engine::command_available(e.result)) continue;
                EXPECT_NE(prompt.text.substr(colon).find(e.second_key), std::string::npos)
                    << prompt.text << ": " << e.second_key;
            }
        }
    }
}

TEST(OfferedCommands, EveryShippedKeyReachesTheEditor) {
    std::vector<KeyDefinition> definitions;
    MenuModel menus = make_menu_model();
    const platform::Outcome r = parse_key_file(test::read_text(test::data_dir() + "/ko.key"),
                                               "ko.key", definitions, &menus);
    ASSERT_EQ(r.error, 0) << r.message;
    CommandTable table;
    ASSERT_EQ(build_text_command_table(table, true, 0), 0);
    for (const KeyDefinition& d : definitions) {
        bool reached = false;
        for (const CommandEntry& e : table.entries)
            if (e.command == d.command) reached = true;
        // The command filter passes it on (to be carried out, or reported as not available)
        // or opens its group's prompt.
        EXPECT_TRUE(reached) << "ko.key binds a key to command " << d.command
                             << ", which no editor table accepts";
    }
}

} // namespace
} // namespace ko::keys
