// Fuzz target for the .key reader and the key assignments: any file content. Definitions
// must keep their limits, menu texts their length, and the key definition matcher must
// handle any typed bytes with the definitions it got.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keys/command_filter.hpp"
#include "keys/key_file.hpp"
#include "keys/key_reader.hpp"
#include "memory_key_source.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void check_menu(const std::vector<ko::keys::MenuItem>& items) {
    for (const ko::keys::MenuItem& it : items) {
        check(it.label.size() <= ko::keys::menu_text_limit);
        check_menu(it.submenu);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ko::keys;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    KeyTables tables;
    MenuModel menus = make_menu_model();
    const ko::platform::Outcome r = parse_key_file(content, "fuzz.key", tables.definitions, &menus);
    check(r.error == 0 || r.message.starts_with("file fuzz.key: entry "));
    for (const KeyDefinition& d : tables.definitions) {
        check(!d.keys.empty() && d.keys.size() <= max_definition_keys && d.command > 0);
        for (const std::uint16_t k : d.keys)
            check(k != 0);
    }
    check_menu(menus.text.popups);
    check_menu(menus.hex.popups);

    std::size_t start = 0;
    while (start < content.size() && tables.assignments.size() < 40) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        add_key_assignment(tables, content.substr(start, end - start));
        start = end + 1;
    }

    CommandTable table;
    // The command table keeps room for 20 assignments beside the commands.
    check(build_text_command_table(
              table, true, tables.assignments.size() > 20 ? 20 : tables.assignments.size()) == 0);
    fuzz::MemoryKeySource source(content.substr(0, 4096));
    KeyReader reader;
    reader.source = &source;
    reader.tables = &tables;
    reader.beep = nullptr;
    reader.show_message = nullptr;
    for (int guard = 0; guard < 5000 && !source.done(); ++guard) {
        int command = 0;
        const int result = get_command(reader, table, true, command);
        check(result >= -3 && result <= 255);
    }
    return 0;
}
