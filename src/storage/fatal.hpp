#pragma once
// The fatal path: out of memory, an illegal record number and the like end the program here.
// The steps run in a fixed order: the message is written, the emergency save writes every
// changed text, one key is read when someone can press it, and the program exits with
// status 1. Each step goes through a hook that a higher layer installs; the defaults let the
// storage layer stand alone (tests, tools).

#include <atomic>
#include <string_view>

namespace ko::storage {

// The four steps of the fatal path. Null members take the default.
struct FatalHooks {
    // Writes the fatal message. `format` is one of the fixed texts such as
    // "%79s\rfind_this: Illegal number\n\r"; its only conversion is the leading "%79s", which
    // filled with "" blanks the row before the text. The screen layer moves to column 1, row 2
    // and writes it through format_message; a window front end shows fatal_text(format) in a
    // message box. Default: fatal_text(format) and a newline on standard error.
    void (*write_message)(const char* format) = nullptr;
    // Writes every changed text to a temporary file and returns. Default: nothing is saved.
    void (*emergency_save)() = nullptr;
    // True when one character is to be read from standard input before the end (console mode
    // with a terminal on standard input). Default: no read.
    bool (*wait_for_key)() = nullptr;
    // Ends the program with `status` and does not return. Default: std::exit(status).
    void (*exit_program)(int status) = nullptr;
};

// The state of the fatal path: its hooks and whether a fatal error is already being handled.
struct FatalState {
    FatalHooks hooks;
    bool handling = false;        // set from the first fatal entry on; a second entry exits at once
    const char* format = nullptr; // the text of the fatal error being handled
};

// The process's one fatal state (the hooks are installed at start-up).
FatalState& fatal_state();
void set_fatal_hooks(const FatalHooks& hooks);

// Ends the program through the four steps. A fatal error raised while one is already being
// handled (out of memory during the emergency save) writes its message to standard error,
// skips the save and exits with status 1 at once.
[[noreturn]] void fatal_error(const char* format);

// A thread beside the main one never runs the fatal path itself: the emergency save and the
// exit belong to the main thread, which may be changing the very texts the save writes. Such
// a thread hands its fatal text over and waits there for the end of the program.
struct WorkerEnd {
    static constexpr int kWorking = 0;
    static constexpr int kDone = 1;
    static constexpr int kFatal = 2;
    std::atomic<int> state{kWorking};
    std::atomic<const char*> format{nullptr};
};

// Marks the calling thread as a worker whose fatal errors go to `end`.
void hand_fatal_errors_to(WorkerEnd& end);
// The worker's last step when its work is done.
void finish_worker(WorkerEnd& end);
// On the main thread: waits until the worker is done, then it can be joined. A worker stopped
// by a fatal error never is: its error is raised here instead, and the program ends.
void await_worker(WorkerEnd& end);

// Whether the fatal error being handled is memory that ran out.
bool fatal_out_of_memory();

// The text of a fatal format without the leading "%79s\r" and the trailing "\n\r":
// "find_this: Illegal number".
std::string_view fatal_text(const char* format);

// The fixed texts of the store's fatal errors.
inline constexpr const char* kFindThisIllegal = "%79s\rfind_this: Illegal number\n\r";
inline constexpr const char* kInsertItemIllegal = "%79s\rinsert_item: Illegal number\n\r";
inline constexpr const char* kDeleteItemIllegal = "%79s\rdelete_item: Illegal number\n\r";
inline constexpr const char* kResizeItemIllegal = "%79s\rresize_item: Illegal number\n\r";
inline constexpr const char* kSetItemLengthIllegal = "%79s\rset_item_length: Illegal number\n\r";
inline constexpr const char* kSpliceItemIllegal = "%79s\rsplice_item: Illegal number\n\r";
inline constexpr const char* kMallocOutOfMemory = "%79s\rMALLOC: out of memory\n\r";
inline constexpr const char* kReallocOutOfMemory = "%79s\rREALLOC: out of memory\n\r";

} // namespace ko::storage
