#include "engine/learn/shell_command.hpp"

#include <unistd.h>

#include <cstdlib>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/learn/cmd_learn.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "platform/paths.hpp"

namespace ko::engine {

namespace {

// The current file's name as the commands get it: absolute, so that it never begins with "-".
std::string file_parameter() {
    const std::string& name = engine().current_name;
    if (name.empty()) return {};
    std::string path = platform::real_path_or_self(name);
    if (!path.empty() && path[0] != '/') {
        if (char* cwd = ::getcwd(nullptr, 0)) {
            path = std::string(cwd) + "/" + path;
            std::free(cwd);
        }
    }
    return path;
}

} // namespace

std::vector<std::string> split_shell_commands(std::string_view text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == ';' || c == '\x14') {
            if (part.find_first_not_of(" \t") != std::string::npos) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (part.find_first_not_of(" \t") != std::string::npos) parts.push_back(part);
    return parts;
}

namespace {

// The length of a reference to the file name at `at` ("$0" or "${0}"), 0 when none.
std::size_t file_reference(std::string_view part, std::size_t at) {
    if (part.substr(at, 2) == "$0") return 2;
    if (part.substr(at, 4) == "${0}") return 4;
    return 0;
}

} // namespace

std::string quote_file_parameter(std::string_view part) {
    std::string out;
    enum { Plain, Single, Double } state = Plain;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '$') {
            if (const std::size_t length = file_reference(part, i)) {
                // Quoted as one word; inside single quotes the quotes are left for it.
                out += state == Single ? "'\"$1\"'" : state == Double ? "$1" : "\"$1\"";
                i += length - 1;
            } else {
                // Every other "$" is the character itself.
                out += state == Single ? "$" : "\\$";
            }
            continue;
        }
        if (state == Single) {
            if (c == '\'') state = Plain;
            out += c;
            continue;
        }
        if (c == '\\' && i + 1 < part.size()) {
            out += c;
            out += part[++i];
            continue;
        }
        if (c == '"') state = state == Double ? Plain : Double;
        if (c == '\'' && state == Plain) state = Single;
        out += c;
    }
    return out;
}

std::string interactive_shell() {
    const char* shell = std::getenv("SHELL");
    return shell && *shell ? shell : "/bin/sh";
}

bool run_shell(const std::string* command) {
    Host* host = engine().host;
    if (!host) return true;
    // The first failure (a part that could not start or ended badly) is shown once the screen
    // is repainted, which would otherwise put the status line over it.
    std::string failure;
    if (!command) {
        show_message("Shell, press exit to return ...");
        ChildRequest request;
        request.argv = {interactive_shell()};
        request.interactive = true;
        failure = host->run_child(request).message;
    } else {
        const std::string file = file_parameter();
        const std::vector<std::string> parts = split_shell_commands(*command);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            ChildRequest request;
            // The shell names itself in its errors ("sh: 1: prog: not found"), not the file,
            // which it gets as $1.
            request.argv = {"/bin/sh", "-c", quote_file_parameter(parts[i]), "sh",
                            file.empty() ? "ko" : file};
            // The output of all the parts is read once, after the last.
            request.pause_after = i + 1 == parts.size();
            const platform::Outcome ran = host->run_child(request);
            // A part that cannot be started is reported; the next one still runs.
            if (failure.empty() && ran.failed()) failure = ran.message;
        }
    }
    if (current_record() > 0) repaint_all();
    if (failure.empty()) return true;
    show_message(failure.c_str());
    beep();
    return false;
}

} // namespace ko::engine

namespace ko::engine {

void cmd_shell(CommandContext& /*context*/) {
    if (run_shell(nullptr)) show_message(nullptr);
}

void cmd_help(CommandContext& /*context*/) {
    if (Host* host = engine().host) host->show_help("", false);
    show_message(nullptr);
}

} // namespace ko::engine
