#include "engine/learn/child_status.hpp"

#include "platform/text_fit.hpp"

namespace ko::engine {

namespace {

constexpr std::size_t kMessageWidth = 80;

// The command as the user wrote it: the part handed to "sh -c", else the program.
std::string command_text(const ChildRequest& request) {
    const std::vector<std::string>& argv = request.argv;
    if (argv.size() >= 3 && argv[1] == "-c") return argv[2];
    return argv.empty() ? std::string() : argv[0];
}

} // namespace

std::string child_end_message(const ChildRequest& request, int status) {
    if (status == 0 || request.interactive) return {};
    const std::string message =
        "\"" + command_text(request) + "\" ended with status " + std::to_string(status);
    return platform::shorten_in_middle(message, kMessageWidth);
}

platform::Outcome child_end(const ChildRequest& request, int status) {
    std::string message = child_end_message(request, status);
    if (message.empty()) return {};
    return platform::failure(kChildEndedBadly, std::move(message));
}

} // namespace ko::engine
