// libFuzzer entry for the readers of outside text at start-up: argument files (split and
// applied) and the box-character file. Build with clang -fsanitize=fuzzer,address against
// the startup library.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "startup/argument_processing.hpp"
#include "startup/box_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ko::startup;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    bool too_long = false;
    std::vector<std::string> arguments = split_argument_file(text, too_long);
    ArgumentContext context;
    context.cwd = "/fuzz";
    for (const std::string& argument : arguments) {
        // Options that read further files or take over the terminal stay out of the run.
        if (argument[0] != '-' || argument.size() < 2 || argument[1] == '@') continue;
        // Whatever the option leads to, the target only looks for crashes on the way.
        static_cast<void>(apply_option(std::string_view(argument).substr(1), context));
    }

    BoxTable table = kDefaultBoxTable;
    parse_box_table(text, table);
    return 0;
}
