// Start-up's side of the window front end: what it is handed and when it stops at once. The
// front end is a module of its own, loaded only when a window is opened, so that terminal and
// batch runs do not map the window system's libraries (a large part of a small run's memory).

#include "startup/window_front_end.hpp"

#include <cstdlib>

#include "startup/display_probe.hpp"
#include "startup/startup_run.hpp"

#if KO_HAVE_GUI
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "frontend/qt/window_module.hpp"
#endif

namespace ko::startup {

#if KO_HAVE_GUI

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The directory of the running program, with a final "/"; empty when it cannot be told.
std::string program_directory() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

// The module's file: beside the program (the build tree) or in the program's library
// directory (an installed program); empty when neither exists.
std::string window_module_path() {
    const std::string directory = program_directory();
    if (directory.empty()) return {};
    for (const std::string& candidate :
         {directory + frontend::kWindowModuleFile,
          directory + "../" KO_WINDOW_MODULE_DIR "/" + frontend::kWindowModuleFile}) {
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return candidate;
    }
    return {};
}

} // namespace

bool window_front_end_built() {
    return !window_module_path().empty();
}

bool window_display_available() {
    if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY") && !env_set("QT_QPA_PLATFORM"))
        return false;
    // Wayland and an explicitly chosen platform are left to the window system; an X display
    // is asked first, so that a stale DISPLAY leads to the terminal instead of an abort.
    if (env_set("WAYLAND_DISPLAY") || env_set("QT_QPA_PLATFORM")) return true;
    return x_display_reachable(std::getenv("DISPLAY"));
}

int run_in_window(int argc, char** argv, const StartupOptions& options, RunContext& context) {
    const std::string path = window_module_path();
    // The module stays loaded until the program ends: its code runs until then.
    void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto main = module ? reinterpret_cast<frontend::WindowModuleMain>(
                                   ::dlsym(module, frontend::kWindowModuleMain))
                             : nullptr;
    if (!main) {
        const char* reason = ::dlerror();
        std::fprintf(stderr, "ko: the window front end cannot be loaded: %s\n",
                     reason ? reason : "its module is missing");
        return 1;
    }
    frontend::WindowModeSetup setup;
    setup.argc = argc;
    setup.argv = argv;
    setup.hex_mode = options.hex_mode;
    setup.registry = &context.registry;
    setup.reader = &context.reader;
    setup.table = &context.command_table;
    setup.menus = &context.menus;
    setup.extension_shift_keys = options.extension_shift_keys;
    setup.backup_seconds = options.backup_seconds;
    setup.help_directory = options.home_dir + "help/";
    setup.tile_windows = options.open_all;
    setup.open_files = [&](frontend::FrontendContext&) {
        // A cancelled "New file" question leaves nothing to edit: the loop ends at once.
        if (!open_start_files(options, context)) setup.nothing_to_edit = true;
    };
    setup.before_shutdown = [&] { shut_down(context); };
    return main(&setup);
}

#else

bool window_front_end_built() {
    return false;
}

bool window_display_available() {
    return false;
}

int run_in_window(int, char**, const StartupOptions&, RunContext&) {
    return 1;
}

#endif

} // namespace ko::startup
