#pragma once
// The window front end is a module of its own, loaded only when the program opens a window, so
// that terminal and batch runs never map the window system's libraries. This header names what
// start-up hands to window mode and the module's entry point; it includes nothing of Qt.

#include <functional>
#include <string>

namespace ko::platform {
struct Registry;
}
namespace ko::keys {
struct KeyReader;
struct CommandTable;
struct MenuModel;
} // namespace ko::keys

namespace ko::frontend {

struct FrontendContext;

// What start-up hands to window mode after the arguments, the settings store and the key
// tables have been read.
struct WindowModeSetup {
    int argc = 0; // the program's arguments, for the window system
    char** argv = nullptr;
    bool hex_mode = false; // the frame starts with the hex menu
    // Hex mode: the file, drive or image the hex editor shows; the program ends with it.
    std::string hex_file;
    // Hex mode with option m: the file is read into a text window (open_files) and shown in
    // hex from there, so that F5 T enters the text editor.
    bool hex_text_in_memory = false;
    std::string program_name = "ko";        // in front of a message on standard error
    platform::Registry* registry = nullptr; // null: registry values only for this run
    keys::KeyReader* reader = nullptr;      // its source is set to the windows' key input
    const keys::CommandTable* table = nullptr;
    const keys::MenuModel* menus = nullptr; // null: the built-in menus without key texts
    bool extension_shift_keys = true;       // option s
    int backup_seconds = 0;                 // option st: timed backups; 0 = none
    std::string help_directory;             // the help pages, ending with "/"
    bool tile_windows = false;              // option t: the opened windows are tiled
    // Opens the windows of the files (engine open_window / create_child); runs once the
    // frame is on the screen and the engine's screen and host are installed.
    std::function<void(FrontendContext&)> open_files;
    // Set by open_files when nothing is left to edit: the program then ends at once.
    bool nothing_to_edit = false;
    // Runs after the loop has ended, before the frame's placement is written.
    std::function<void()> before_shutdown;
};

// The module's file name, looked for beside the program and then in its library directory,
// and the name of its entry point, of the type WindowModuleMain.
inline constexpr const char* kWindowModuleFile = "ko_window.so";
inline constexpr const char* kWindowModuleMain = "ko_window_main";
using WindowModuleMain = int (*)(WindowModeSetup* setup);

} // namespace ko::frontend

// Runs the editor in window mode as run_window_mode does (frontend/qt/window_mode.hpp).
extern "C" int ko_window_main(ko::frontend::WindowModeSetup* setup);

namespace ko::engine {
class PrintService;
}
namespace ko::frontend {
// The module's printer without a display (the terminal's print command), made with new; the
// caller owns it.
inline constexpr const char* kPrintServiceMaker = "ko_window_print_service";
using PrintServiceMaker = engine::PrintService* (*)();
} // namespace ko::frontend

extern "C" ko::engine::PrintService* ko_window_print_service();

namespace ko::frontend {
// Work the first screen needs anyway that can be done on the thread that loaded the module,
// while start-up still reads its files: it makes no Qt object and touches no Qt state, so
// the thread that creates the application later stays the window system's main thread.
inline constexpr const char* kWindowModuleWarmUp = "ko_window_warm_up";
using WindowModuleWarmUp = void (*)();
} // namespace ko::frontend

extern "C" void ko_window_warm_up();

namespace ko::frontend {
// The version of the Qt library the module runs on ("--version").
inline constexpr const char* kQtVersionEntry = "ko_window_qt_version";
using QtVersionEntry = const char* (*)();
} // namespace ko::frontend

extern "C" const char* ko_window_qt_version();
