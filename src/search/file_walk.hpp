#pragma once
// The directory walk of find in files: the directories of a list one after the other, each
// with its subdirectories (when asked) visited right after it, yielding the regular files
// whose names match the file types. Hidden names (starting with ".") are passed over, links
// to directories are not followed, a directory reached twice is walked once, and whatever
// cannot be read is passed over.

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ko::search {

enum class [[nodiscard]] WalkResult{file, done, interrupted, out_of_memory};

// A directory of the list as a full path: relative to the current directory, without "." and
// ".." steps and without a trailing "/" (except the root).
std::string full_directory_path(const std::string& directory);

class FileWalk {
  public:
    // `directories` and `file_types` as the find-in-files fields hold them (lists separated
    // by "," or ";").
    FileWalk(const std::string& directories, const std::string& file_types, bool subdirectories);

    // The next matching file's full path in `path`. `interrupted` is asked between entries.
    WalkResult next(std::string& path, const std::function<bool()>& interrupted = {});

  private:
    struct Listing {
        std::string directory;
        std::vector<std::string> files; // matching regular files, in name order
        std::size_t next_file = 0;
    };
    // Reads one directory: its matching files, and its subdirectories queued in front.
    void read_directory(const std::string& directory);

    std::deque<std::string> m_pending; // directories still to visit, in order
    std::string m_types;
    bool m_subdirectories = false;
    Listing m_current;
    std::set<std::pair<dev_t, ino_t>> m_visited;
};

} // namespace ko::search
