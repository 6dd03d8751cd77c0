#pragma once
// The editor in a terminal, end to end: the real program runs in a detached tmux session of
// a fixed size; the tests type with send-keys and read the screen with capture-pane.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "startup_test_helpers.hpp"
#include "support/file_bytes.hpp"

namespace ko::startup::testing {

using ::ko::testing::read_file;

// Runs a program without a shell; its standard output (and error) in `output`. Returns the
// exit status, or −1 when it could not run.
inline int run_command(const std::vector<std::string>& argv, std::string* output = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool tmux_installed() {
    return run_command({"tmux", "-V"}) == 0;
}

inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The real program, told to use the terminal even where a display is there.
inline std::string editor_command(const std::vector<std::string>& args) {
    std::string command = quoted(program_binary()) + " -tty";
    for (const std::string& a : args)
        command += " " + quoted(a);
    return command;
}

// One detached tmux server and session of its own, removed at the end.
class TmuxEditor {
  public:
    TmuxEditor() {
        static int counter = 0;
        m_socket = "ko_term_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    }
    // How a run starts beyond its arguments.
    struct Start {
        std::string term = "xterm-256color";
        std::string launcher;         // runs the program (a limit set with prlimit, say)
        std::string input;            // shell text in front of the program ("printf a |")
        std::string directory;        // where it starts; "" the home directory
        bool settings_in_home = true; // KO_CFG names the home directory
        std::string state_directory;  // XDG_STATE_HOME; "" unset
        std::string command;          // run in place of the program (which it starts itself)
        std::string environment;      // NAME=value words for the program (a locale, say)
    };
    // Starts the program with `args` in the home directory, on a terminal of the given size.
    // `launcher`, when given, runs the program (a limit set with prlimit, say).
    bool start(int columns, int rows, const std::vector<std::string>& args,
               const std::string& launcher = "") {
        Start how;
        how.launcher = launcher;
        return start(columns, rows, args, how);
    }
    bool start(int columns, int rows, const std::vector<std::string>& args, const Start& how) {
        const std::string home = quoted(m_home.path());
        const std::string shell_command =
            "cd " + (how.directory.empty() ? home : quoted(how.directory)) + " && " + how.input +
            " env -u DISPLAY -u WAYLAND_DISPLAY -u MORVA_TERM -u XDG_STATE_HOME " +
            how.environment + (how.settings_in_home ? "" : " -u KO_CFG") + " HOME=" + home +
            (how.settings_in_home ? " KO_CFG=" + home : std::string()) +
            (how.state_directory.empty() ? std::string()
                                         : " XDG_STATE_HOME=" + quoted(how.state_directory)) +
            " KO_ARG=" + home + " XDG_CONFIG_HOME=" + home + " TERM=" + how.term + " " +
            how.launcher + (how.launcher.empty() ? "" : " ") +
            (how.command.empty() ? editor_command(args) : how.command) +
            "; echo \"[exit $?]\"; stty -a | grep -q ' icanon' && echo '[terminal restored]'; "
            "sleep 60";
        m_started = tmux({"new-session", "-d", "-s", "ko", "-x", std::to_string(columns), "-y",
                          std::to_string(rows), shell_command}) == 0;
        return m_started;
    }
    // Ending the server hangs the program up, which makes its emergency copy and ends. The
    // pane's processes (the program among them) are one process group: what is left of it
    // after a while is killed, so that no run outlives its test. The leak check of the
    // sanitizer builds has been seen to spin for ever in a program ended so.
    ~TmuxEditor() {
        std::string pane_pid;
        pid_t group = 0;
        if (m_started && tmux({"display-message", "-p", "-t", "ko", "#{pane_pid}"}, &pane_pid) == 0)
            group = static_cast<pid_t>(std::atoi(pane_pid.c_str()));
        tmux({"kill-server"});
        if (group <= 1) return;
        for (int i = 0; i < 200 && ::kill(-group, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::kill(-group, 0) == 0) ::kill(-group, SIGKILL);
    }
    TmuxEditor(const TmuxEditor&) = delete;
    TmuxEditor& operator=(const TmuxEditor&) = delete;

    bool started() const { return m_started; }
    // Every byte the program writes to the terminal from now on is appended to `path` as well,
    // so a test may read screens that were drawn over since.
    bool record_output(const std::string& path) {
        return tmux({"pipe-pane", "-o", "-t", "ko", "cat >> " + quoted(path)}) == 0;
    }
    const TempDir& home() const { return m_home; }

    int tmux(std::vector<std::string> args, std::string* output = nullptr) {
        args.insert(args.begin(), {"tmux", "-L", m_socket, "-f", "/dev/null"});
        return run_command(args, output);
    }
    // Named keys as tmux knows them ("F3", "S-Right", "Enter", "C-s").
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args = {"send-keys", "-t", "ko"};
        args.insert(args.end(), names.begin(), names.end());
        tmux(args);
    }
    // Text typed as it stands.
    void type(const std::string& text) { tmux({"send-keys", "-t", "ko", "-l", text}); }
    // Raw bytes, as a terminal would send them (mouse reports, pastes).
    void bytes(const std::string& data) {
        std::vector<std::string> args = {"send-keys", "-t", "ko", "-H"};
        char hex[4];
        for (const unsigned char c : data) {
            std::snprintf(hex, sizeof hex, "%02x", c);
            args.push_back(hex);
        }
        tmux(args);
    }
    std::string screen() {
        std::string text;
        tmux({"capture-pane", "-p", "-t", "ko"}, &text);
        return text;
    }
    // The screen with its colours, as escape sequences (rows `first` … `last`, 0-based).
    std::string styled_rows(int first, int last) {
        std::string text;
        tmux({"capture-pane", "-p", "-e", "-t", "ko", "-S", std::to_string(first), "-E",
              std::to_string(last)},
             &text);
        return text;
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        std::stringstream in(screen());
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }
    // Polls the screen until `ready` holds; false after the deadline (the screen is then
    // printed, so a failure shows what was there).
    bool wait_for(const std::function<bool(const std::string&)>& ready, int seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::string last;
        while (std::chrono::steady_clock::now() < deadline) {
            last = screen();
            if (ready(last)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "screen was:\n" << last;
        return false;
    }
    bool wait_for_text(const std::string& text, int seconds = 10) {
        return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; },
                        seconds);
    }
    // The program has ended with `status` (0 by default) and left the terminal as it found it.
    bool wait_for_exit(int seconds = 10, int status = 0) {
        return wait_for_text("[exit " + std::to_string(status) + "]", seconds) &&
               wait_for_text("[terminal restored]", seconds);
    }
    // Quits with Ctrl+Q, answering No for a changed text; the program ends with status 0.
    bool quit_discarding(bool changed = true) {
        keys({"C-q"});
        if (changed) {
            if (!wait_for_text("(Y/N/Esc)")) return false;
            keys({"n"});
        }
        return wait_for_exit();
    }
    // Quits through the file menu (F3 q), answering No when a changed text asks; the program
    // ends with status 0.
    bool quit_from_menu(bool changed = false) {
        if (!open_menu("F3", "FILE: Quit")) return false;
        keys({"q"});
        if (changed) {
            if (!wait_for_text("(Y/N/Esc)")) return false;
            keys({"n"});
        }
        return wait_for_exit();
    }
    // Presses the key of a menu and waits for its prompt line (`title`, "FILE: Quit" say).
    bool open_menu(const std::string& key, const std::string& title) {
        keys({key});
        return wait_for_text(title);
    }
    // Waits until the whole screen is `rows`, top to bottom; rows past the end are blank (as
    // are the blanks at the end of a row, which the terminal does not keep).
    bool expect_screen(const std::vector<std::string>& rows, int seconds = 10) {
        const auto same = [&](const std::string&) {
            std::vector<std::string> shown = lines();
            for (std::string& line : shown)
                line.erase(line.find_last_not_of(' ') + 1);
            while (!shown.empty() && shown.back().empty())
                shown.pop_back();
            std::vector<std::string> wanted = rows;
            for (std::string& line : wanted)
                line.erase(line.find_last_not_of(' ') + 1);
            while (!wanted.empty() && wanted.back().empty())
                wanted.pop_back();
            return shown == wanted;
        };
        return wait_for(same, seconds);
    }
    // Types `answer` into the open prompt and confirms it.
    void answer_prompt(const std::string& answer) {
        type(answer);
        keys({"Enter"});
    }
    // The top line (the message line).
    std::string top_line() {
        const std::vector<std::string> all = lines();
        return all.empty() ? std::string() : all[0];
    }
    // The program's process id: the child of the shell in the pane; 0 when not found.
    int program_pid() {
        std::string text;
        tmux({"display-message", "-p", "-t", "ko", "#{pane_pid}"}, &text);
        const int shell = std::atoi(text.c_str());
        std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                               "/children");
        int pid = 0;
        children >> pid;
        return pid;
    }
    // The cursor's cell, 0-based.
    std::pair<int, int> cursor() {
        std::string text;
        tmux({"display-message", "-p", "-t", "ko", "#{cursor_x} #{cursor_y}"}, &text);
        std::stringstream in(text);
        int x = -1;
        int y = -1;
        in >> x >> y;
        return {x, y};
    }

  private:
    TempDir m_home;
    std::string m_socket;
    bool m_started = false;
};

// A whole screen of `rows` rows for expect_screen: the `top` rows, blank rows, and `bottom` as
// the last row.
inline std::vector<std::string> screen_rows(int rows, std::vector<std::string> top,
                                            const std::string& bottom) {
    top.resize(static_cast<std::size_t>(rows - 1));
    top.push_back(bottom);
    return top;
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

#define SKIP_WITHOUT_TMUX()                                                                        \
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed"

} // namespace ko::startup::testing
