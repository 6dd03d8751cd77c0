// libFuzzer entry for the settings-store reader and builder. Build, for example:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I src
//       tests/files/fuzz/settings_store_fuzz.cpp src/files/settings_store_format.cpp
//       src/files/file_list.cpp -o settings_store_fuzz
// Any input is a candidate store: the parser must keep its bounds, and the store a writer makes
// from it must parse to its last byte.

#include <cstddef>
#include <cstdint>
#include <span>

#include "files/settings_store_format.hpp"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ko::files;
    const std::span<const std::uint8_t> bytes(data, size);
    const ParsedStore parsed = parse_settings_store(bytes, StoreSettings{});
    check(!parsed.header_valid ||
          (parsed.records_end >= kStoreHeaderSize && parsed.records_end <= size));
    check(parsed.settings.search_text.size() <= kStoreMaxTextLength);
    check(parsed.settings.replace_text.size() <= kStoreMaxTextLength);
    check(parsed.settings.search_options.size() <= kStoreOptionsField);
    check(parsed.settings.history.size() <= kStoreMaxHistory);
    for (const StoreRecord& record : parsed.records) {
        check(!record.name.empty() && record.name.size() <= kStoreMaxNameLength);
        check(record.offset + record.size <= size);
        check(checked_state(record.positions.state) == record.positions.state);
    }

    FileList list;
    FileEntry entry;
    entry.name = "/fuzz";
    entry.positions.state.flags = kStateStored;
    list.entries.push_back(entry);
    const std::vector<std::uint8_t> rebuilt = build_settings_store(bytes, parsed.settings, list, 1);
    const ParsedStore again = parse_settings_store(rebuilt, StoreSettings{});
    check(again.header_valid);
    std::size_t end = again.records_end;
    if (again.learn_read) {
        end += 1 + 2 * again.settings.learn_items.size();
    }
    for (const auto& text : again.settings.history) {
        end += 3 + text.size();
    }
    check(end == rebuilt.size());
    return 0;
}
