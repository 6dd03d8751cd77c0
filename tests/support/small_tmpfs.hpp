#pragma once
// A tiny file system of its own (a tmpfs mounted on a directory), for tests of a full disk.
// Only root may mount one; elsewhere `mounted()` is false and the test is skipped.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace ko::testing {

class SmallTmpfs {
  public:
    // Mounts a tmpfs of `kilobytes` on `directory`, which must exist.
    SmallTmpfs(const std::string& directory, int kilobytes) : m_directory(directory) {
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0700";
        m_mounted = ::geteuid() == 0 &&
                    ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    ~SmallTmpfs() {
        if (m_mounted) ::umount2(m_directory.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

    // Fills the file system with the file "filler" until a write fails for lack of room,
    // then frees `leave` bytes of it again.
    void fill(std::size_t leave = 0) const {
        const std::string filler = m_directory + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        const std::string block(512, 'f');
        off_t written = 0;
        for (ssize_t n = 0; (n = ::write(fd, block.data(), block.size())) > 0;)
            written += n;
        const off_t kept =
            written > static_cast<off_t>(leave) ? written - static_cast<off_t>(leave) : 0;
        if (::ftruncate(fd, kept) != 0) std::perror("ftruncate");
        ::close(fd);
    }

  private:
    std::string m_directory;
    bool m_mounted = false;
};

} // namespace ko::testing
