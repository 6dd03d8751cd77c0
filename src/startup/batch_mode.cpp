#include "startup/batch_mode.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/emergency/emergency_save.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/navigation/word_chars.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen_headless.hpp"
#include "engine/typing/tab_stops.hpp"
#include "files/file_identity.hpp"
#include "files/file_messages.hpp"
#include "files/learn_file.hpp"
#include "files/temp_copy.hpp"
#include "keys/command_script.hpp"
#include "keys/load_errors.hpp"
#include "keys/script_executor.hpp"
#include "keys/script_text.hpp"
#include "platform/fd_io.hpp"
#include "platform/outcome.hpp"
#include "startup/startup_run.hpp"
#include "storage/fatal.hpp"

namespace ko::startup {

namespace {

// Standard input as a file name, and standard output as its save target.
constexpr const char* kStandardStream = "-";

// A stop signal that came during the run (0: none); the engine's pipe is read once.
int g_stop_signal = 0;

// A script larger than this is no script anybody wrote: it is refused before it is read.
constexpr off_t kMaxScriptBytes = off_t{16} << 20;

// The last message of the engine, for the reasons of errors found before the screen is there.
std::string g_last_message;

bool stop_signal_came() {
    if (g_stop_signal == 0) g_stop_signal = engine::take_stop_signal();
    return g_stop_signal != 0;
}

// Standard input's copy while a run has it, so that no way out of the run leaves it behind.
std::string g_standard_input_copy;

void remove_standard_input_copy() {
    if (g_standard_input_copy.empty()) return;
    platform::remove_quietly(g_standard_input_copy.c_str());
    g_standard_input_copy.clear();
}

// The end of the fatal path (memory that ran out, among others).
void exit_hook(int status) {
    remove_standard_input_copy();
    exit_program(status);
}

void report(const std::string& text);

// Memory held back from the start, so that the emergency save still has some once memory
// has run out.
constexpr std::size_t kMemoryReserve = std::size_t{4} << 20;
void* g_memory_reserve = nullptr;

// operator new found no memory: the fatal path ends the run with "out of memory" and the
// emergency copies.
void out_of_memory() {
    std::set_new_handler(nullptr);
    storage::fatal_error(storage::kMallocOutOfMemory);
}

// A fatal error of the run on standard error, where batch mode says everything; memory that
// ran out is said as such.
void fatal_message(const char* format) {
    // The reserve goes back first: the report and the save need a little memory.
    std::free(g_memory_reserve);
    g_memory_reserve = nullptr;
    const std::string_view text = storage::fatal_text(format);
    if (text.find("out of memory") != std::string_view::npos)
        report("Out of memory (" + std::string(text) +
               "); the changed text goes to emergency copies");
    else
        report(std::string(text));
}

// With a terminal on standard error, one line that is rewritten as the run goes on: the file
// at hand and the engine's last message (the progress of a long search or replacement).
struct ProgressLine {
    bool shown = false; // the terminal is there and -q was not given
    std::string prefix; // "ko: [2/5] NAME: "
    std::chrono::steady_clock::time_point last{};
    bool drawn = false;
};
ProgressLine g_progress;

constexpr std::size_t kProgressWidth = 79;

void draw_progress(const std::string& text) {
    if (!g_progress.shown) return;
    std::string line = g_progress.prefix + text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (line.size() > kProgressWidth) line.resize(kProgressWidth);
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    g_progress.drawn = true;
}

void clear_progress() {
    if (!g_progress.drawn) return;
    std::fputs("\r\033[K", stderr);
    g_progress.drawn = false;
}

// The message line of the headless screen, followed on the progress line at most ten times
// a second.
void batch_message(const char* text) {
    g_last_message = text ? text : "";
    engine::status_writer(text);
    if (!g_progress.shown || !text || !*text) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - g_progress.last < std::chrono::milliseconds(100)) return;
    g_progress.last = now;
    draw_progress(text);
}

// The batch's own messages: "ko: " and the text, on standard error, one line each: a line
// end inside (from a file name) is shown as "\\n" or "\\r".
void report(const std::string& text) {
    clear_progress();
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line += c;
        }
    }
    std::fprintf(stderr, "ko: %s\n", line.c_str());
}

// The steps of a batch script on one file: "!open" is not offered (the files are the
// command line's), "!save" of standard input writes standard output.
class BatchSteps final : public keys::ScriptSteps {
  public:
    bool from_standard_input = false;
    const keys::ScriptExecutor* executor = nullptr; // the run, for the line of a save
    int saves = 0;      // the file written (standard output for standard input)
    int saved_line = 0; // the script line of the last one
    // Standard input's copy was saved (by a step or a command) since the text last went to
    // standard output: the copy's bytes go there at the end.
    bool copy_saved = false;

    std::string path; // the file the run opened (standard input's copy)

    // The window's own file was written, by a step or by a command of the script; after a
    // save under another name (FILE_W) that is another file, which the report is not about.
    void note_saved() {
        if (engine::current_record() < 1 ||
            !files::same_file(engine::current_window_record().name, path))
            return;
        ++saves;
        saved_line = executor ? executor->current_line() : 0;
        if (from_standard_input) copy_saved = true;
    }

    bool open_window(const std::string& name) override {
        engine::show_message(("!open " + name + " is a step of the scripted tests only").c_str());
        return false;
    }
    bool save(bool only_changed) override {
        // A filter always passes its text on, changed or not, and once: standard input's
        // copy keeps the text as saved, and goes to standard output when the run ends.
        if (from_standard_input) return ScriptSteps::save(false);
        if (only_changed && !changed()) return true;
        // The save tells note_saved itself, as a command's save does.
        return ScriptSteps::save(false);
    }
    bool write_stdout() override {
        if (!ScriptSteps::write_stdout()) {
            engine::show_message(
                (std::string("standard output cannot be written: ") + std::strerror(errno))
                    .c_str());
            return false;
        }
        // Standard output is where standard input's text is saved; a named file's text
        // written there leaves the file as it is. The text that went out is no longer
        // changed since it was saved.
        if (from_standard_input) {
            note_saved();
            copy_saved = false;
            engine::WindowRecord& rec = engine::current_window_record();
            engine::set_change_flags(
                &rec.change_flags,
                static_cast<std::uint8_t>(rec.change_flags & ~engine::kChangedSinceSaved));
        }
        return true;
    }
    bool should_stop() override { return stop_signal_came(); }

    static bool changed() {
        return engine::current_record() > 0 &&
               (engine::current_window_record().change_flags & engine::kChangedSinceSaved) != 0;
    }
};

BatchSteps* g_steps = nullptr; // the steps of the run, told of every save of the file

void own_file_saved() {
    if (g_steps) g_steps->note_saved();
}

// "standard output cannot be written: " and the reason, with its errno.
platform::Outcome standard_output_failure(int error) {
    return platform::failure(error, std::string("standard output cannot be written: ") +
                                        std::strerror(error));
}

// Passes the bytes of file `path` to standard output; failed() when they could not all be
// written.
platform::Outcome copy_to_stdout(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return standard_output_failure(errno);
    char buffer[65536];
    bool ok = true;
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n && ok;) {
            const ssize_t w =
                ::write(STDOUT_FILENO, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                ok = false;
            else
                done += w;
        }
    }
    const int error = errno;
    platform::close_quietly(fd);
    if (!ok) return standard_output_failure(error != 0 ? error : EIO);
    return {};
}

// Waits until standard input can be read or a stop signal came; false on a stop signal.
bool wait_for_standard_input() {
    const int stop_fd = engine::stop_signal_fd();
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    while (true) {
        if (stop_signal_came()) return false;
        const int n = ::poll(fds, stop_fd >= 0 ? 2 : 1, -1);
        if (n < 0 && errno != EINTR) return true; // the read says what is wrong
        if (n > 0 && (fds[1].revents & POLLIN) != 0) continue;
        if (n > 0) return true;
    }
}

// A copy of standard input: the temporary file that holds it.
struct [[nodiscard]] StandardInputCopy : platform::Outcome {
    std::string path; // empty when the copy failed
};

// `what` and the text of errno value `error`, with that errno.
platform::Outcome errno_failure(const char* what, int error) {
    return platform::failure(error != 0 ? error : EIO, what + std::string(std::strerror(error)));
}

// Reads standard input into a temporary file that the window is read from, so that the
// reading options apply to it as to any file. failed() when that fails (EINTR when a stop
// signal came), with no file left behind.
StandardInputCopy copy_standard_input() {
    StandardInputCopy copy;
    std::string path = files::temp_directory();
    if (!path.empty() && path.back() != '/') path += '/';
    path += "ko_stdinXXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        static_cast<platform::Outcome&>(copy) =
            errno_failure("no temporary file for standard input: ", errno);
        return copy;
    }
    platform::Outcome failed;
    char buffer[65536];
    while (true) {
        if (!wait_for_standard_input()) {
            failed = platform::failure(EINTR, "stopped by signal " + std::to_string(g_stop_signal));
            break;
        }
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = errno_failure("standard input cannot be read: ", errno);
            break;
        }
        for (ssize_t done = 0; done < n && !failed.failed();) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                failed = errno_failure("standard input cannot be kept: ", errno);
                break;
            }
            done += w;
        }
        if (failed.failed()) break;
    }
    if (::close(fd) != 0 && !failed.failed())
        failed = errno_failure("standard input cannot be kept: ", errno);
    if (failed.failed()) {
        platform::remove_quietly(path.c_str());
        static_cast<platform::Outcome&>(copy) = std::move(failed);
        return copy;
    }
    copy.path = std::move(path);
    return copy;
}

// Why a named file cannot be edited in batch mode: failed() with the reason as message.
platform::Outcome check_readable(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return platform::failure(errno, std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return platform::failure(EISDIR, "is a directory");
    // A FIFO or a device is never read as a text (standard input is named "-").
    if (!S_ISREG(st.st_mode))
        return platform::failure(files::kNotRegularError, "not a regular file");
    if (::access(name.c_str(), R_OK) != 0) return platform::failure(errno, std::strerror(errno));
    return {};
}

void close_all_windows() {
    while (engine::used_windows() > 0 && engine::current_record() > 0)
        engine::close_window();
}

std::string plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What -x names: a command script, or a learn file written by LEARN_W, which is played over
// each file as the learn buffer's execution over the file and what changed is saved.
struct BatchScript {
    std::vector<keys::ScriptItem> items;
    bool learn = false;
    std::vector<std::int16_t> learn_items;
};

// A learn file is told from a script by its content: it has the learn file's shape (pairs of
// bytes whose second byte is 0x00, 0xFE or 0xFF), which text never has; a two-byte script that
// happens to have it stays a script when it reads as one and holds no NUL byte.
bool is_learn_file(const std::string& bytes) {
    if (!files::has_learn_file_shape(bytes)) return false;
    if (bytes.find('\0') != std::string::npos) return true;
    return keys::parse_command_script(bytes).failed();
}

// The learn file as the learn buffer reads it, and the two steps that play it and save;
// failed() with the reason to report.
platform::Outcome load_learn_file(const std::string& path, BatchScript& script) {
    files::LearnFileRead read = files::read_learn_file(path);
    if (read.failed()) return platform::failure(read.error, std::move(read.message));
    if (files::learn_items_only_type(read.items))
        return platform::failure(EINVAL,
                                 "learn file \"" + path +
                                     "\" only types: played over a file it would never end");
    script.learn = true;
    script.learn_items = std::move(read.items);
    keys::ScriptItem play;
    play.kind = keys::ScriptItem::Command;
    play.code = engine::kExecuteFile;
    play.line = 1;
    keys::ScriptItem save;
    save.kind = keys::ScriptItem::SaveChanged;
    save.line = 1;
    script.items = {play, save};
    return {};
}

// The script of -x: read and parsed, or failed() with the reason to report.
platform::Outcome load_script(const std::string& path, BatchScript& script) {
    const auto refuse = [&path](int error, const std::string& reason) {
        return platform::failure(error, "script \"" + path + "\" cannot be read: " + reason);
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return platform::failure(EISDIR, "script \"" + path + "\" is a directory");
    // A device or a pipe could be read for ever (-x /dev/zero).
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return refuse(EINVAL, "not a regular file");
    if (st.st_size > kMaxScriptBytes) return refuse(EFBIG, "larger than 16 MiB");
    std::string bytes;
    int error_number = 0;
    if (!keys::read_whole_file(path, bytes, &error_number))
        return refuse(error_number, std::strerror(error_number));
    if (static_cast<off_t>(bytes.size()) > kMaxScriptBytes)
        return refuse(EFBIG, "larger than 16 MiB");
    const keys::ScriptForm form = keys::script_form(bytes);
    const bool marked_utf16 =
        bytes.rfind("\xFF\xFE", 0) == 0 ||
        (bytes.rfind("\xFE\xFF", 0) == 0 && !files::has_learn_file_shape(bytes));
    const bool unmarked_utf16 =
        form == keys::ScriptForm::Utf16Le || form == keys::ScriptForm::Utf16Be;
    if (!marked_utf16 && !unmarked_utf16 && form != keys::ScriptForm::Utf8Marked &&
        is_learn_file(bytes))
        return load_learn_file(path, script);
    const keys::ScriptText text = keys::decode_script_text(bytes);
    if (text.failed()) return refuse(text.error, text.message);
    keys::ParsedScript parsed = keys::parse_command_script(text.text);
    if (parsed.failed()) return platform::failure(parsed.error, path + ": " + parsed.message);
    script.items = std::move(parsed.items);
    return {};
}

// The engine as batch mode runs it: the options of the command line, the file commands
// without the settings store, the headless screen and the scripted host. failed() (EINVAL)
// with the reason to report when a setting of the command line is wrong.
platform::Outcome prepare_engine(const StartupOptions& options) {
    if (const platform::Outcome installed = engine::install_signal_handlers(); installed.failed())
        report(installed.message);
    // A reader of standard output that goes away (| head) makes writes fail, which is
    // reported, instead of ending the run with the copy of standard input left behind.
    // signal() fails only for a signal number it does not know.
    static_cast<void>(::signal(SIGPIPE, SIG_IGN));
    storage::fatal_state().hooks.exit_program = exit_hook;
    storage::fatal_state().hooks.write_message = fatal_message;
    g_memory_reserve = std::malloc(kMemoryReserve);
    std::set_new_handler(out_of_memory);
    engine::install_message_hook(batch_message);
    // A wrong setting is a usage error: its reason, and the run does not start.
    const auto wrong = [](const std::string& where, const char* what) {
        return platform::failure(EINVAL, where + ": wrong " + what +
                                             (g_last_message.empty() ? "" : ": " + g_last_message));
    };
    if (options.env_tabs && engine::parse_tabs(*options.env_tabs) != 0)
        return wrong("KO_TAB=" + *options.env_tabs, "tab settings");
    if (options.env_wordchars && engine::parse_wordchars(*options.env_wordchars) != 0)
        return wrong("KO_WORDCHARS=" + *options.env_wordchars, "word characters");
    if (options.option_tabs && engine::parse_tabs(*options.option_tabs) != 0)
        return wrong("option -t=" + *options.option_tabs, "tab settings");
    if (options.option_wordchars && engine::parse_wordchars(*options.option_wordchars) != 0)
        return wrong("option -w=" + *options.option_wordchars, "word characters");
    apply_options_to_engine(options);
    apply_options_to_files(options, "");
    engine::install_file_commands();
    engine::file_commands().own_file_saved = own_file_saved;
    // Nobody is there to answer the recovery question: a newer emergency copy is named.
    engine::file_commands().name_newer_copy = report;
    engine::engine().hooks.interrupt_requested = stop_signal_came;
    return {};
}

struct FileRun {
    keys::ScriptExecutor& executor;
    keys::ScriptHost& host;
    BatchSteps& steps;
    engine::HeadlessScreen& screen;
    const BatchScript& script;
    bool quiet = false;
    bool last_file = false;
};

// A file the script could not process as it allows: the line that says so, with the batch's
// exit status as its code.
platform::Outcome file_failed(const std::string& line) {
    return platform::failure(kBatchFileFailed, line);
}

// Runs the script over one file. The line to report comes back as the message: failed() when
// the file was not processed as the script allows; else what was done (nothing with -q).
platform::Outcome run_file(const std::string& name, FileRun& run) {
    const bool from_stdin = name == kStandardStream;
    const std::string label = from_stdin ? "standard input" : name;
    std::string path = name;
    if (from_stdin) {
        StandardInputCopy copy = copy_standard_input();
        path = copy.path;
        g_standard_input_copy = path;
        if (copy.failed()) return file_failed(label + ": failed: " + copy.message);
    } else if (const platform::Outcome readable = check_readable(name); readable.failed()) {
        return file_failed(label + ": failed: cannot be read: " + readable.message);
    }
    run.host.answers.clear();
    run.screen.messages.clear();
    run.screen.set_message_line("");
    run.steps.from_standard_input = from_stdin;
    run.steps.path = path;
    run.steps.saves = 0;
    run.steps.saved_line = 0;
    run.steps.copy_saved = false;
    const bool opened = engine::open_window(storage::kFanOut, path.c_str(), true, true) != 0 &&
                        engine::current_record() > 0;
    if (!opened) {
        const std::string message = run.screen.message_line();
        if (from_stdin) remove_standard_input_copy();
        return file_failed(label + ": failed: cannot be read" +
                           (message.empty() ? "" : ": " + message));
    }
    engine::show_message(nullptr);
    keys::ScriptRunSettings settings;
    settings.unanswered_ends = true;
    if (run.script.learn) {
        // Every file gets the whole learn file, whatever the last one's playback left.
        engine::learn_set_items(run.script.learn_items);
        settings.execution_end_succeeds = true;
    }
    keys::ScriptOutcome outcome = run.executor.run(settings);
    // What happened on disk, whatever ended the run: the file was written at a line, or not.
    const auto on_disk = [&run] {
        return run.steps.saves > 0 ? "; saved at line " + std::to_string(run.steps.saved_line)
                                   : std::string("; not saved");
    };
    // A stop signal that came while the last step ran (a long save, which finishes what it
    // writes) stops the run all the same: the report says so, and what was saved.
    if (outcome.end == keys::ScriptOutcome::Stopped || stop_signal_came()) {
        // What the window holds goes to the emergency copies; the file itself stays as it
        // was last saved.
        engine::emergency_save();
        const std::string stopped =
            label + ": stopped by signal " + std::to_string(g_stop_signal) +
            (outcome.line > 0 ? " at line " + std::to_string(outcome.line) : "") + on_disk();
        close_all_windows();
        // What was saved before the stop is standard input's output, as a file keeps it.
        if (from_stdin && run.steps.copy_saved) (void)copy_to_stdout(path);
        if (from_stdin) remove_standard_input_copy();
        return file_failed(stopped);
    }
    const bool changed = BatchSteps::changed();
    std::string last = run.screen.message_line();
    // Standard input's copy was saved (by a step or a command) after the text last went
    // out: what it saved goes out now.
    bool output_failed = false;
    if (from_stdin && run.steps.copy_saved) {
        if (platform::Outcome copied = copy_to_stdout(path); copied.failed()) {
            output_failed = true;
            last = std::move(copied.message);
        }
    }
    // Standard output is where standard input's text is saved: when it could not be written
    // whole, the text is not saved, whatever the steps did before.
    if (output_failed && outcome.end == keys::ScriptOutcome::Completed) {
        outcome.end = keys::ScriptOutcome::StepFailed;
        outcome.line = run.steps.saved_line;
    }
    if (output_failed) run.steps.saves = 0;
    // After the last file the process ends: its memory goes back without freeing every line
    // and undo record one by one, which takes a third of a big replacement's time.
    if (!run.last_file) close_all_windows();
    if (from_stdin) remove_standard_input_copy();

    std::string counted;
    if (outcome.replacements > 0)
        counted = ", " + plural(outcome.replacements, "replacement", "replacements");
    if (outcome.failures > 0)
        counted += ", " + plural(outcome.failures, "command failed", "commands failed");
    const std::string at = "line " + std::to_string(outcome.line) + ": ";
    switch (outcome.end) {
    case keys::ScriptOutcome::Completed:
        if (!run.quiet) {
            const std::string what =
                run.steps.saves == 0 ? (changed ? "changed, not saved" : "unchanged")
                : changed            ? "saved at line " + std::to_string(run.steps.saved_line) +
                                "; changed since, not saved"
                          : "saved";
            return platform::Outcome{0, label + ": " + what + counted};
        }
        return {};
    case keys::ScriptOutcome::Failed:
        return file_failed(label + ": failed, " + at + "the command failed" +
                           (last.empty() ? "" : ": " + last) + on_disk() + counted);
    case keys::ScriptOutcome::Unanswered: {
        std::string prompt = run.host.asked.empty() ? "" : run.host.asked.back().prompt;
        std::replace(prompt.begin(), prompt.end(), '\n', ' ');
        return file_failed(label + ": failed, " + at + "no answer to the prompt \"" + prompt +
                           "\"" + on_disk() + counted);
    }
    case keys::ScriptOutcome::StepFailed:
        return file_failed(label + ": failed, " + at + (last.empty() ? "the step failed" : last) +
                           on_disk() + counted);
    case keys::ScriptOutcome::Stopped:
        break;
    }
    return file_failed({}); // the stop was reported above
}

} // namespace

int run_batch(const StartupOptions& options) {
    if (options.hex_mode) {
        report("batch mode edits texts; start \"ko\" without -ya");
        return kBatchBadScript;
    }
    BatchScript script;
    if (const platform::Outcome loaded = load_script(options.batch_script, script);
        loaded.failed()) {
        report(loaded.message);
        return kBatchBadScript;
    }
    if (options.files.empty()) {
        report("batch mode needs the files to run the script over");
        return kBatchBadScript;
    }
    if (const platform::Outcome prepared = prepare_engine(options); prepared.failed()) {
        report(prepared.message);
        return kBatchBadScript;
    }

    engine::HeadlessScreen screen(80, 25);
    keys::ScriptHost host;
    engine::engine().screen = &screen;
    engine::engine().host = &host;
    BatchSteps steps;
    keys::ScriptExecutor executor(script.items, host, steps);
    steps.executor = &executor;
    g_steps = &steps;
    if (const platform::Outcome loaded =
            executor.load_keys(options.home_dir, options.key_file, options.edit_allowed);
        loaded.failed()) {
        report(loaded.message);
        return kBatchFileFailed;
    }
    FileRun run{executor, host, steps, screen, script, options.batch_quiet};
    int status = kBatchAllDone;
    g_progress.shown = !options.batch_quiet && ::isatty(STDERR_FILENO);
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        run.last_file = i + 1 == options.files.size();
        const std::string& name = options.files[i];
        g_progress.prefix = "ko: [" + std::to_string(i + 1) + "/" +
                            std::to_string(options.files.size()) + "] " +
                            (name == kStandardStream ? "standard input" : name) + ": ";
        draw_progress("");
        const platform::Outcome done = run_file(name, run);
        if (!done.message.empty()) report(done.message);
        if (done.failed()) status = kBatchFileFailed;
        if (stop_signal_came()) return engine::stop_signal_status(g_stop_signal);
    }
    clear_progress();
    engine::delete_backups_at_exit();
    return status;
}

} // namespace ko::startup
