#pragma once
// The emergency save: every changed text goes to a temporary file whose name is reported,
// before the program ends on a stop signal, a crash signal or a fatal error.
//
// Stop signals (SIGINT, SIGTERM, SIGHUP) only write their number into a pipe; the main loop
// watches the pipe's read end and ends the program from there, with all of the program's
// services at hand (exit status 128 + the signal's number, as a shell reports a program a
// signal ended, so that a caller tells a stop from a quit). Crash signals (SIGABRT, SIGFPE, SIGILL,
// SIGSEGV, SIGBUS) cannot wait: their handler saves at once, with only signal-safe calls and memory
// reserved when the handlers were installed, and ends with status 1.
//
// Both saves write each copy the same way: in the program's state folder ($XDG_STATE_HOME/kowin,
// else ~/.local/state/kowin, made when missing), which survives a reboot where many systems
// empty /tmp; else in the temporary directory, the current directory or the home folder;
// synced with its directory before it is reported. A crash during either save
// removes the copy being written (a partial copy must not look like a saved text), says so
// and goes on with the remaining windows; a crash signal sent by another process while the
// texts are saved waits until the save is done.

#include <array>
#include <csignal>
#include <string>
#include <vector>

#include "platform/outcome.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

struct RawTextSettings;
using CopyWriter = bool (*)(storage::ItemList* list, const RawTextSettings& settings, int fd,
                            char* buffer, std::size_t buffer_size);
bool write_text_raw(storage::ItemList* list, const RawTextSettings& settings, int fd, char* buffer,
                    std::size_t buffer_size);

// Where a save stands with the window it is at.
enum EmergencyPhase : int { kBetweenWindows = 0, kWindowStarted = 1, kCopyOpen = 2 };

struct EmergencyState {
    int pipe_read = -1;                    // the loop watches this end
    int pipe_write = -1;                   // the stop-signal handler writes the signal number here
    volatile std::sig_atomic_t saving = 0; // a save is running
    volatile std::sig_atomic_t window = 0; // the window record the save is at (0: none left)
    volatile std::sig_atomic_t phase = kBetweenWindows; // kCopyOpen: the copy named last is open
    CopyWriter write_copy = write_text_raw; // writes one copy; tests put in one that crashes
    // Reserved for the crash handler, which must not allocate.
    // Where the copies go first: the program's state folder ($XDG_STATE_HOME/kowin, made when
    // missing), the folder of the emergency log; empty when unknown.
    std::array<char, 4096> state_directory{};
    std::array<char, 4096> temp_directory{}; // then the temporary directory
    // Then the current directory, by its full name so that the report and the emergency log
    // name the copy wherever they are read, and last the home folder (empty when unknown).
    std::array<char, 4096> fallback_directory{};
    std::array<char, 4096> home_directory{};
    std::array<char, 8192> buffer{}; // output of the text being written
    // The log that keeps the names of the copies for the next start; empty: none.
    std::array<char, 4096> log_path{};
};

EmergencyState& emergency_state();

// The save in ordinary context (the fatal path of the store, a stop signal taken from the
// pipe): for every changed text (once per text shown in several windows) a temporary copy;
// the report "<name>: Text saved as ..." of every window goes to standard error and the
// message line, the last message being "Stop signal received !" with the names, and each
// copy's name to the emergency log. Writes the settings store through the installed writer.
// Returns the names of the temporary files. A second entry saves nothing.
std::vector<std::string> emergency_save();
// The same save for another cause than a stop signal: "Out of memory" heads the report
// ("Out of memory. Saving text(s) …", "Out of memory !") instead of "Stop signal received".
std::vector<std::string> emergency_save(const char* cause);

// The temporary directory the copies go to when the state folder takes none ("." when
// empty); the current directory, the state folder and the home folder are taken now too.
void set_emergency_directory(const std::string& directory);

// The emergency log both saves append to (see files/emergency_log.hpp); a path too long for
// the reserved memory, or an empty one, keeps no log.
void set_emergency_log(const std::string& log_path);

// Installs the handlers of the stop and crash signals, ignores SIGXFSZ (so that a write past
// the file-size limit fails like any other) and reserves the crash handler's memory (the
// temporary directory and the emergency log of the environment are taken now). A failure
// tells what the program cannot do because of it (the stop signals cannot be watched when
// the pipe cannot be made); whatever else could be installed is.
platform::Outcome install_signal_handlers();
// The read end of the stop-signal pipe (readable when a stop signal came); −1 before install.
int stop_signal_fd();
// The stop signal waiting in the pipe, or 0; does not block.
int take_stop_signal();
// The exit status after stop signal `signo`: 128 + its number (143 for SIGTERM).
constexpr int stop_signal_status(int signo) {
    return 128 + signo;
}
// The emergency save of stop signal `signo`, the terminal given back, and the exit status of
// stop_signal_status.
[[noreturn]] void end_after_stop_signal(int signo);
// For the loop: when a stop signal waits, ends the program as above.
void check_stop_signal();

// The crash handler's whole-text writer, kept free of allocation: writes the list's lines to
// `fd` as a save would (line ends, UTF-16, tab runs, escape pairs, OEM, trailing blanks).
// Exposed for tests, which compare it with the ordinary writer. False when a write failed.
struct RawTextSettings {
    const char* eol = "\r\n";
    int eol_length = 2;
    bool utf16 = false;
    bool utf8 = false; // bytes from 80h up as the UTF-8 of their Windows-1252 character
    bool utf8_bom = false;
    bool utf8_text = false; // the lines hold UTF-8: as they are, or as UTF-16 units with utf16
    bool utf16_big_endian = false;
    bool final_line_end = true;
    bool keep_tabs = true;
    bool trim_trailing = true;
    bool escape_pairs = false; // escape_display 1
    bool oem = false;
    int tab_spacing = 8;
};

} // namespace ko::engine
