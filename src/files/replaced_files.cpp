#include "files/replaced_files.hpp"
#include "platform/fd_io.hpp"

#include <unistd.h>

#include <array>

namespace ko::files {
namespace {

// A save that comes before the release lets the older file go first, so few are ever held.
constexpr int kMostHeld = 4;

struct ReplacedFiles {
    bool later = false;
    std::array<int, kMostHeld> fds{};
    int count = 0;
};

ReplacedFiles g_replaced;

} // namespace

void release_replaced_files_later(bool later) {
    g_replaced.later = later;
    if (!later) release_replaced_files();
}

void hold_replaced_file(int fd) {
    if (fd < 0) return;
    if (!g_replaced.later) {
        platform::close_quietly(fd);
        return;
    }
    if (g_replaced.count == kMostHeld) release_replaced_files();
    g_replaced.fds[static_cast<std::size_t>(g_replaced.count++)] = fd;
}

int release_replaced_files() {
    const int released = g_replaced.count;
    for (int i = 0; i < g_replaced.count; ++i)
        platform::close_quietly(g_replaced.fds[static_cast<std::size_t>(i)]);
    g_replaced.count = 0;
    return released;
}

int held_replaced_files() {
    return g_replaced.count;
}

} // namespace ko::files
