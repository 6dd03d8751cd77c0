// Fuzz target for the term.cod reader: any file content, any terminal name. The parsed
// table must keep its limits, and decoding the same bytes as keyboard input through it must
// end without reading past anything.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keys/key_reader.hpp"
#include "keys/terminal_table.hpp"
#include "memory_key_source.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void parse_and_decode(std::string_view content, std::string_view name, bool decode) {
    using namespace ko::keys;
    TerminalParse parsed;
    const ko::platform::Outcome r = parse_terminal_file(content, name, parsed);
    if (r.failed()) {
        check(!r.message.empty());
        return;
    }
    const TerminalTable& t = parsed.table;
    check(t.entries.size() <= max_terminal_entries);
    std::size_t previous = 0;
    for (const TerminalEntry& e : t.entries) {
        check(e.bytes.size() <= max_sequence_bytes && e.bytes.size() >= previous);
        check(e.code >= 1 && e.code <= 65535);
        previous = e.bytes.size();
    }
    check(t.longest == previous);
    if (!decode) return;

    KeyTables tables;
    tables.terminal = t;
    fuzz::MemoryKeySource source(content.substr(0, 1024));
    KeyReader reader;
    reader.source = &source;
    reader.tables = &tables;
    reader.beep = nullptr;
    reader.show_message = nullptr;
    for (int guard = 0; guard < 5000 && !source.done(); ++guard) {
        const KeyRead k = read_key(reader, false, false);
        check(k.byte >= 0 && k.byte <= 255 && k.code >= 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"ibm", "xterm", "t"})
        parse_and_decode(content, name, name[0] == 'x');
    // The first line of the input as the terminal name.
    const std::size_t nl = content.find('\n');
    if (nl != std::string_view::npos && nl > 0)
        parse_and_decode(content.substr(nl + 1), content.substr(0, nl), true);
    return 0;
}
