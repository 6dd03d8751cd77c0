/*
 * Builds the message-line texts for file errors and load outcomes. error_text turns an error
 * number into text, giving the program's own kNotRegularError its own text. open_error_message and
 * write_error_message wrap that text with the file name, cut so that the line keeps within its
 * width. Opening a drive name whose variable is unset gives a hint on setting it instead.
 */
#include "files/file_messages.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/device.hpp"
#include "platform/device_names.hpp"
#include "platform/file_name_text.hpp"
#include "platform/text_fit.hpp"

namespace ko::files {

std::string error_text(int error) {
    if (error == kNotRegularError) return std::string(kNotRegularFile);
    char buffer[256];
    // GNU strerror_r returns a pointer that may or may not be `buffer`.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    std::string result = text ? text : "";
    // A text beginning "Unknown error" becomes empty, so that callers fall back to a general text
    // or leave out the parentheses.
    if (result.rfind("Unknown error", 0) == 0) return {};
    if (auto newline = result.find('\n'); newline != std::string::npos) result.resize(newline);
    return result;
}

std::string open_error_message(std::string_view name, int error) {
    // A drive name whose variable is not set: the message says how to set it.
    if (const std::optional<platform::DeviceName> device = platform::parse_device_name(name);
        device && (error == ENOENT || error == ENODEV || error == ENXIO)) {
        // Drive 0 maps to KO_DRIVE_A; any other drive maps to KO_DRIVE_B.
        const char* variable = device->drive == 0 ? "KO_DRIVE_A" : "KO_DRIVE_B";
        const char* set = std::getenv(variable);
        // When the variable is set, the general message below is built with the error text.
        if (set == nullptr || *set == '\0') {
            return "\"" + std::string(name.substr(0, 12)) + "\": no " +
                   platform::drive_path(device->drive) + "; set " + variable +
                   " to its disk or image file";
        }
    }
    std::string text = error_text(error);
    if (text.empty()) text = "File read error";
    // For "No space left on device" (23 characters) the room is 48, so the name is cut to 48; an
    // error text of 71 characters or more leaves no room for the name.
    const std::size_t room = text.size() < 71 ? 71 - text.size() : 0;
    std::string message = "File \"";
    // The cut is taken on the converted text, not on the raw name.
    message.append(platform::file_name_to_text(name).substr(0, room));
    message += "\": ";
    message += text;
    return message;
}

std::string write_error_message(std::string_view verb, std::string_view name, int error) {
    std::string head = "Error ";
    head.append(verb);
    head += " file \"";
    std::string tail = "\"";
    if (std::string text = error_text(error); !text.empty()) tail += " (" + text + ")";
    const std::size_t fixed = head.size() + tail.size();
    // For "writing" and "No space left on device" the head is 20 characters and the tail 27, which
    // leaves 32 for the name.
    const std::size_t room = fixed < 79 ? 79 - fixed : 0;
    // A long name loses its middle: the file's own name at its end stays.
    return head + platform::shorten_name(platform::file_name_to_text(name), room) + tail;
}

std::string load_outcome_message(bool file_read, bool edit_allowed, bool tabs_converted,
                                 bool keep_tabs, bool unicode_file, bool all_ansi) {
    // The tab notice takes precedence over either unicode notice.
    if (file_read && edit_allowed && tabs_converted && !keep_tabs)
        return "Attention: tabs have been converted to spaces";
    if (unicode_file)
        return all_ansi ? "This is a unicode file"
                        : "This is a unicode file with non-ansi characters!";
    return {};
}

} // namespace ko::files
