/*
 * Checks whether a local X display named in the DISPLAY form can be reached before a window is
 * opened. x_display_socket maps a name such as ":0" or "unix:1.0" to a socket path under
 * /tmp/.X11-unix, and x_display_reachable connects to that socket first as an abstract name and
 * then as a file. A display on another host counts as reachable without any connection.
 */
#include "startup/display_probe.hpp"
#include "platform/fd_io.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstring>

namespace ko::startup {
namespace {

// Connects to a Unix socket; an abstract name starts with a NUL byte.
bool socket_answers(const std::string& name) {
    sockaddr_un address{};
    // The name must leave room in sun_path; the length passed to connect counts exactly its bytes,
    // so an abstract name needs no terminating NUL.
    if (name.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    platform::close_quietly(fd);
    return connected;
}

} // namespace

std::string x_display_socket(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return "";
    const std::string_view host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return "";
    std::string_view number = display.substr(colon + 1);
    // The screen number after '.' is dropped: "unix:10.0" gives "/tmp/.X11-unix/X10"; more than
    // six digits is refused.
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.size() > 6) return "";
    for (char c : number) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return "";
    }
    return "/tmp/.X11-unix/X" + std::string(number);
}

bool x_display_reachable(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = display.substr(0, colon);
    // Another host's display (ssh forwarding among them) is for the window system to try.
    if (!host.empty() && host != "unix") return true;
    const std::string socket = x_display_socket(display);
    if (socket.empty()) return false;
    // The leading NUL makes the first try use the abstract name.
    return socket_answers(std::string(1, '\0') + socket) || socket_answers(socket);
}

} // namespace ko::startup
