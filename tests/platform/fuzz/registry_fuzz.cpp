// libFuzzer entry for the registry file reader. Any input is a candidate registry file: the
// reader must keep its bounds, keep every key and value name once (without regard to case),
// and what the program writes back from it must read as the same values.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/ascii_text.hpp"
#include "platform/registry_file.hpp"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = ko::platform::ascii_lower(c);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ko::platform;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const RegistryImage image = parse_registry(text);
    std::set<std::string> paths;
    for (const RegKey& key : image.keys) {
        check(valid_key_path(key.path));
        check(paths.insert(lower(key.path)).second);
        std::set<std::string> names;
        for (const RegValue& value : key.values) {
            check(!value.name.empty());
            check(names.insert(lower(value.name)).second);
            check(value.data.type == REG_SZ || value.data.type == REG_DWORD);
            check(value.data.text.size() <= kMaxRegString);
            check(value.data.text.find('\0') == std::string::npos);
        }
    }
    const std::string written = format_registry(image);
    check(format_registry(parse_registry(written)) == written);
    return 0;
}
