#include "startup/startup_options.hpp"

namespace ko::startup {

void set_mode_defaults(StartupOptions& options, bool hex_mode) {
    options.hex_mode = hex_mode;
    options.binary_mode = hex_mode;
    options.keep_tabs = !hex_mode;
    options.interpret_tabs = !hex_mode;
    // A save changes no byte the user did not touch: no line loses its trailing blanks
    // unless -ts asks it for the lines the user changes.
    options.trim_trailing = false;
    options.text_in_memory = !hex_mode;
    if (hex_mode) {
        // Hex mode finds its key and argument files under the lower-case name, and shares
        // the text editor's help file.
        options.base_name = "ya";
        options.help_base_name = "ko";
    } else {
        options.help_base_name = options.base_name;
    }
}

} // namespace ko::startup
