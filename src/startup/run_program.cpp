#include "startup/run_program.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/term/key_code_display.hpp"
#include "platform/fd_io.hpp"
#include "platform/outcome.hpp"
#include "startup/batch_mode.hpp"
#include "startup/command_line.hpp"
#include "startup/run_context.hpp"
#include "startup/shell_arguments.hpp"
#include "startup/startup_run.hpp"
#include "startup/usage_screen.hpp"
#include "startup/window_front_end.hpp"

namespace ko::startup {

int handle_arguments(int argc, const char* const* argv, const ArgumentHooks& hooks,
                     StartupOptions& options) {
    const StartupArguments read = read_startup_arguments(argc, argv, hooks, options);
    UsageInfo usage{options.hex_mode, options.base_name, options.help_base_name};
    switch (read.next) {
    case ArgumentOutcome::Run:
        return -1;
    case ArgumentOutcome::UsageError:
        // One line that names what is wrong, where a script or a shell sees it; the whole
        // usage screen is for -h.
        std::fprintf(stderr, "%s: %s (%s -h lists the options)\n", options.base_name.c_str(),
                     read.message.empty() ? "wrong command line" : read.message.c_str(),
                     options.base_name.c_str());
        return kUsageErrorStatus;
    case ArgumentOutcome::Help:
        return show_usage(usage);
    case ArgumentOutcome::KeyCodes:
        return term::run_key_code_display(STDIN_FILENO, STDOUT_FILENO);
    case ArgumentOutcome::SettingsError:
        return kUsageErrorStatus;
    }
    return kUsageErrorStatus;
}

namespace {

bool file_exists(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0;
}

// Standard input carries a text for the editor: a pipe or a file, never the terminal (nor
// /dev/null, which is how programs are started without input).
bool standard_input_has_text() {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0) return false;
    return S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode);
}

// Reads the piped text and takes the keys from the terminal the user sits at instead. A read
// error fails with its reason: a text cut short is never shown as the whole.
platform::Outcome take_standard_input(StartupOptions& options) {
    std::string text;
    if (!platform::read_all(STDIN_FILENO, text)) {
        const int error = errno ? errno : EIO;
        return platform::failure(error, std::string("standard input cannot be read: ") +
                                            std::strerror(error));
    }
    options.standard_input_text = std::move(text);
    // Without a terminal to read keys from, standard input stays as it is (at its end): the
    // start then finds no terminal and says so.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return {};
    const bool moved = ::dup2(tty, STDIN_FILENO) >= 0;
    const int error = errno;
    platform::close_quietly(tty);
    if (!moved)
        return platform::failure(error, std::string("the terminal cannot take the place of "
                                                    "standard input: ") +
                                            std::strerror(error));
    return {};
}

} // namespace

int run_program(int argc, char** argv) {
    const ShellArguments shell =
        shell_arguments(std::vector<std::string>(argv, argv + argc), file_exists);
    if (shell.version) {
        const std::string name = program_base_name(argc > 0 ? argv[0] : "ko");
        std::fputs(version_text(name.empty() ? "ko" : name, window_qt_version()).c_str(), stdout);
        exit_program(std::fflush(stdout) == 0 ? 0 : 1);
    }
    std::vector<std::string> words = shell.argv;
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);
    argc = static_cast<int>(words.size());
    argv = args.data();

    StartupOptions options;
    int status = handle_arguments(argc, argv, ArgumentHooks{}, options);
    if (status < 0 && options.batch_script.empty() && !options.hex_mode &&
        (shell.standard_input || options.files.empty()) && standard_input_has_text()) {
        if (const platform::Outcome taken = take_standard_input(options); taken.failed()) {
            std::fprintf(stderr, "%s: %s\n", options.base_name.c_str(), taken.message.c_str());
            status = 1;
        }
    }
    if (status < 0 && !options.batch_script.empty()) {
        status = run_batch(options);
    } else if (status < 0) {
        RunContext context;
        status = run_editor(argc, argv, options, context);
    }
    exit_program(status);
}

} // namespace ko::startup
