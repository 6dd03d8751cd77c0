#include "search/file_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>

#include "search/match_name.hpp"

namespace ko::search {

namespace {

// Closes the directory stream when the listing is done.
class DirStream {
  public:
    explicit DirStream(const std::string& path) : m_dir(opendir(path.c_str())) {}
    ~DirStream() {
        // A directory is only read: its close loses nothing.
        if (m_dir) static_cast<void>(closedir(m_dir));
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    DIR* get() const { return m_dir; }

  private:
    DIR* m_dir;
};

std::string joined(const std::string& directory, const char* name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

} // namespace

std::string full_directory_path(const std::string& directory) {
    std::string path = directory;
    if (path.empty() || path.front() != '/') {
        std::string cwd(4096, '\0');
        while (!getcwd(cwd.data(), cwd.size())) {
            if (errno != ERANGE) return path;
            cwd.resize(cwd.size() * 2);
        }
        cwd.resize(cwd.find('\0'));
        path = path.empty() ? cwd : joined(cwd, path.c_str());
    }
    // Without "." and ".." steps, as a file opened by its own name is named: one file has one
    // name in the windows and the file list. Links are not resolved.
    path = std::filesystem::path(path).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

FileWalk::FileWalk(const std::string& directories, const std::string& file_types,
                   bool subdirectories)
    : m_types(file_types), m_subdirectories(subdirectories) {
    for (const std::string& directory : split_name_list(directories))
        m_pending.push_back(full_directory_path(directory));
}

void FileWalk::read_directory(const std::string& directory) {
    m_current = Listing{};
    m_current.directory = directory;
    const DirStream stream(directory);
    DIR* dir = stream.get();
    if (!dir) return;
    const int fd = dirfd(dir);
    struct stat own {};
    if (fstat(fd, &own) != 0 || !m_visited.insert({own.st_dev, own.st_ino}).second) return;
    std::vector<std::string> subdirectories;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // Hidden names, "." and ".." among them, are passed over.
        if (name[0] == '.') continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode)   ? DT_DIR
                   : S_ISREG(st.st_mode) ? DT_REG
                   : S_ISLNK(st.st_mode) ? DT_LNK
                                         : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            if (m_subdirectories) subdirectories.push_back(joined(directory, name));
            continue;
        }
        if (!match_name(name, m_types)) continue;
        if (type == DT_LNK) {
            // A link counts when it leads to a regular file; links to directories are not
            // followed.
            struct stat st {};
            if (fstatat(fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        } else if (type != DT_REG) {
            continue; // FIFOs, sockets and devices are never opened
        }
        m_current.files.push_back(joined(directory, name));
    }
    std::sort(m_current.files.begin(), m_current.files.end());
    std::sort(subdirectories.begin(), subdirectories.end());
    m_pending.insert(m_pending.begin(), subdirectories.begin(), subdirectories.end());
}

WalkResult FileWalk::next(std::string& path, const std::function<bool()>& interrupted) {
    try {
        while (true) {
            if (interrupted && interrupted()) return WalkResult::interrupted;
            if (m_current.next_file < m_current.files.size()) {
                path = m_current.files[m_current.next_file++];
                return WalkResult::file;
            }
            if (m_pending.empty()) return WalkResult::done;
            const std::string directory = std::move(m_pending.front());
            m_pending.pop_front();
            read_directory(directory);
        }
    } catch (const std::bad_alloc&) {
        return WalkResult::out_of_memory;
    }
}

} // namespace ko::search
