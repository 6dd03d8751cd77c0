#pragma once
// The folders of the open files, watched with inotify, so that a file changed by another
// program is noticed while the editor waits for a key. A folder is watched rather than the
// file: a save by rename (as most programs save) ends a watch on the file itself.

#include <string>
#include <vector>

namespace ko::platform {

class DirectoryWatch {
  public:
    DirectoryWatch();
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // The descriptor that becomes readable when something changed in a watched folder; −1
    // when the system gives no inotify (the caller then looks at the files now and then).
    int fd() const { return m_fd; }
    // Watches exactly `folders` from now on (those already watched stay watched). A folder
    // that cannot be watched is left out: its files are looked at only when the user acts.
    void watch(const std::vector<std::string>& folders);
    // Reads the events waiting; true when there was at least one.
    bool drain();

  private:
    struct Watched {
        std::string folder;
        int descriptor = -1;
    };
    int m_fd = -1;
    std::vector<Watched> m_watched;
};

} // namespace ko::platform
