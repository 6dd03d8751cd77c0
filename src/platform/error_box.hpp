#pragma once
#include <functional>
#include <string_view>

namespace ko::platform {

// Errors of devices and of the start-up are shown in a task-modal box titled "ko". The core
// only knows this hook; the window front end installs a message box, everything else falls
// back to a line on standard error.
struct ErrorBoxHook {
    std::function<void(std::string_view title, std::string_view text)> show;
};

// The program-wide hook; the front end sets `show` once at start-up.
extern ErrorBoxHook g_error_box;

// Shows `text` in a box titled "ko" through `hook`, or writes "ko: text" to standard error
// when no box is installed.
void show_error_box(const ErrorBoxHook& hook, std::string_view text);
void show_error_box(std::string_view text);

} // namespace ko::platform
