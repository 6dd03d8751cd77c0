#include "platform/directory_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ko::platform {

namespace {

// What another program does to a file: writes it, replaces it by a rename, creates,
// deletes or renames it away, or changes its mode.
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM |
                                  IN_CREATE | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                  IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

DirectoryWatch::DirectoryWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DirectoryWatch::~DirectoryWatch() {
    // Closing the descriptor ends every watch; nothing is left to report.
    if (m_fd >= 0) static_cast<void>(::close(m_fd));
}

void DirectoryWatch::watch(const std::vector<std::string>& folders) {
    if (m_fd < 0) return;
    const auto wanted = [&folders](const std::string& folder) {
        return std::find(folders.begin(), folders.end(), folder) != folders.end();
    };
    std::erase_if(m_watched, [&](const Watched& w) {
        if (wanted(w.folder)) return false;
        // A folder deleted meanwhile has lost its watch already (EINVAL): nothing to undo.
        static_cast<void>(::inotify_rm_watch(m_fd, w.descriptor));
        return true;
    });
    for (const std::string& folder : folders) {
        const bool known = std::any_of(m_watched.begin(), m_watched.end(),
                                       [&](const Watched& w) { return w.folder == folder; });
        if (known) continue;
        const int descriptor = ::inotify_add_watch(m_fd, folder.c_str(), kEvents);
        if (descriptor >= 0) m_watched.push_back({folder, descriptor});
    }
}

bool DirectoryWatch::drain() {
    if (m_fd < 0) return false;
    bool any = false;
    // Large enough for several events with names; aligned as the events are.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break; // EAGAIN: all read
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            const auto watched = [&](const Watched& w) { return w.descriptor == event.wd; };
            if (event.mask & IN_IGNORED) {
                // The end of a watch: a folder left out (nothing to report) or deleted (its
                // deletion was reported); it is watched again when the next watch() names it.
                std::erase_if(m_watched, watched);
                continue;
            }
            // Events still queued for a folder left out since count for nothing.
            if (std::any_of(m_watched.begin(), m_watched.end(), watched)) any = true;
        }
    }
    return any;
}

} // namespace ko::platform
