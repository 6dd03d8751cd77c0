#pragma once
// Running a check as a user without root rights. The superuser reads and writes any file,
// whatever its mode, so a test of a file the user cannot write or read runs as the user
// "nobody" (65534) when the tests run as root, and as itself otherwise.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace ko::testing {

inline constexpr int kNobody = 65534;

inline bool running_as_root() {
    return ::geteuid() == 0;
}

// The words in front of a program that run it without root rights ("" when not root).
inline std::string unprivileged_launcher() {
    return running_as_root() ? "setpriv --reuid=65534 --regid=65534 --clear-groups --" : "";
}

// Lets that user into `path` (a test's folder): read and search, and write with `writable`.
inline void open_to_unprivileged(const std::string& path, bool writable = false) {
    if (running_as_root()) ::chmod(path.c_str(), writable ? 0777 : 0755);
}

// The program at `program` where that user may run it: as root, a copy in `folder` with the
// key files and terminal table it reads beside itself (the build's folder may lie where
// nobody else may enter, as under root's home); otherwise the program itself.
inline std::string unprivileged_program(const std::string& program, const std::string& folder) {
    if (!running_as_root()) return program;
    namespace fs = std::filesystem;
    const fs::path from = fs::path(program).parent_path();
    for (const char* name : {"ko.key", "ya.key", "term.cod"}) {
        std::error_code absent;
        fs::copy_file(from / name, fs::path(folder) / name, absent);
    }
    const fs::path copy = fs::path(folder) / fs::path(program).filename();
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    open_to_unprivileged(folder);
    return copy.string();
}

// Runs `check` in a child process that has given up root rights when it had them, and
// expects it to end without a failed expectation (the child's failures are printed as they
// happen; the child's status carries them back).
inline void run_unprivileged(const std::function<void()>& check) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (running_as_root() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(100);
        check();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 100) << "could not give up root rights";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check failed as an unprivileged user";
}

} // namespace ko::testing
