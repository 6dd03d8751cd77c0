#pragma once
// A private X server (Xvfb) for tests that run the real program in a window, with helpers to
// start programs on it, send keys with xdotool and read the screen back as pixels.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace ko::startup::testing {

// The full path of a program found on PATH, or "".
inline std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

inline bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Starts `argv` with the current environment plus `env` (an empty value unsets the variable),
// in directory `cwd`, standard input from /dev/null and both outputs appended to `log`.
inline pid_t spawn(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env, const std::string& cwd,
                   const std::string& log) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (const auto& [name, value] : env) {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in >= 0) ::dup2(in, 0);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// Waits up to `seconds` for the process to end: its exit status, 128 + signal, or none when it
// still runs.
inline std::optional<int> wait_for_exit(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Ends a process that is still running (the end of a failed test).
inline void stop_process(pid_t pid) {
    if (pid <= 0) return;
    if (wait_for_exit(pid, 0)) return;
    ::kill(pid, SIGKILL);
    wait_for_exit(pid, 5);
}

// Runs a shell command and gives its standard output.
// The processor time `pid` has used, in clock ticks; -1 when it cannot be read.
inline long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) return -1;
    std::istringstream fields(stat.substr(after_name + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields 3 to 15 of the record; user and system time are the 14th and 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

// The child processes of every thread of process `pid`.
inline std::vector<pid_t> child_processes(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "children");
        pid_t child = 0;
        while (in >> child)
            children.push_back(child);
    }
    return children;
}

// The processor time of process `pid` and of the children it has now (its matcher process
// among them), in clock ticks.
inline long cpu_ticks_with_children(pid_t pid) {
    long ticks = cpu_ticks(pid);
    for (const pid_t child : child_processes(pid))
        ticks += std::max(cpu_ticks(child), 0L);
    return ticks;
}

// Waits until `pid` has settled: at most one clock tick of work in 300 ms (a blinking caret
// costs less), or `seconds` have passed. A machine under load makes start-up slow, so a fixed
// pause before the first key is not enough.
inline void wait_until_settled(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long before = cpu_ticks(pid);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const long now = cpu_ticks(pid);
        if (now < 0 || now - before <= 1) return;
        before = now;
    }
}

inline std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// An Xvfb server on a display no other server uses, stopped at the end. It does not reset
// when its last client leaves, so that a second program can connect at once.
class XServer {
  public:
    // Starts the server; display() is empty when that failed.
    XServer() {
        const std::string xvfb = find_on_path("Xvfb");
        if (xvfb.empty()) return;
        for (int n = 90 + static_cast<int>(::getpid() % 50); n < 400; n += 7) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (file_exists(lock) || file_exists(socket)) continue;
            const std::string name = ":" + std::to_string(n);
            const pid_t pid =
                spawn({xvfb, name, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
                      {}, "", "/dev/null");
            // Ready when its socket is there; a server that ends lost the display to another.
            for (int i = 0; i < 500; ++i) {
                if (file_exists(socket)) {
                    m_pid = pid;
                    m_display = name;
                    return;
                }
                if (wait_for_exit(pid, 0)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            stop_process(pid);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            if (!wait_for_exit(m_pid, 5)) stop_process(m_pid);
        }
    }
    const std::string& display() const { return m_display; }

    // xdotool with this display; its standard output.
    std::string xdotool(const std::string& arguments) const {
        return run_output("DISPLAY=" + m_display + " xdotool " + arguments + " 2>/dev/null");
    }

    // The id of a visible top-level window named exactly `name`, waiting up to `seconds`.
    std::string wait_for_window(const std::string& name, double seconds) const {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string ids = xdotool("search --onlyvisible --name '^" + name + "$'");
            if (const std::size_t end = ids.find('\n'); end != std::string::npos && end > 0) {
                return ids.substr(0, end);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

  private:
    pid_t m_pid = -1;
    std::string m_display;
};

// An RGB picture read from a binary PPM file.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // width * height * 3
    bool valid() const { return width > 0 && height > 0; }
};

inline Picture read_ppm(const std::string& path) {
    Picture picture;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max_value = 0;
    in >> magic >> picture.width >> picture.height >> max_value;
    in.get();
    if (!in || magic != "P6" || max_value != 255) return Picture{};
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()),
            static_cast<std::streamsize>(picture.rgb.size()));
    if (!in) return Picture{};
    return picture;
}

// Screenshot of one window (or "root") as a picture; invalid when `import` failed.
inline Picture screenshot(const XServer& server, const std::string& window,
                          const std::string& file) {
    run_output("DISPLAY=" + server.display() + " import -window " + window +
               " -depth 8 ppm:" + file + " 2>/dev/null");
    return read_ppm(file);
}

// Pixels whose three colour values are all below `limit` (text on a light ground).
inline long dark_pixels(const Picture& picture, int limit = 96) {
    long count = 0;
    for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        if (picture.rgb[i] < limit && picture.rgb[i + 1] < limit && picture.rgb[i + 2] < limit)
            ++count;
    }
    return count;
}

} // namespace ko::startup::testing
