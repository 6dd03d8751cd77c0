/*
 * Sends an error text to the installed box callback, or else writes it as one flushed line on
 * standard error.
 */
#include "platform/error_box.hpp"

#include <cstdio>

namespace ko::platform {

ErrorBoxHook g_error_box;

void show_error_box(const ErrorBoxHook& hook, std::string_view text) {
    if (hook.show) {
        hook.show("ko", text);
        return;
    }
    // The %.*s form prints exactly text.size() bytes, since a string_view need not end in a null.
    std::fprintf(stderr, "ko: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

void show_error_box(std::string_view text) {
    show_error_box(g_error_box, text);
}

} // namespace ko::platform
