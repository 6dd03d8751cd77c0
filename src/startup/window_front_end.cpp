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

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "frontend/qt/window_module.hpp"
#include "platform/outcome.hpp"
#include "platform/quiet_thread.hpp"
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

namespace {

// An entry point of the module: its address, or failed() (ENOENT) with why there is none.
struct [[nodiscard]] ModuleEntry : platform::Outcome {
    void* address = nullptr;
};

ModuleEntry missing_entry(std::string why) {
    ModuleEntry missing;
    missing.error = ENOENT;
    missing.message = std::move(why);
    return missing;
}

// The module, loaded once; it stays loaded until the program ends, as its code runs until
// then. It may be loaded on a thread of its own while start-up reads its files (see
// begin_loading_window_front_end); everyone else waits for that thread first.
class ModuleLoader {
  public:
    ~ModuleLoader() { wait(); }

    void begin() {
        if (m_started) return;
        m_started = true;
        // Without a thread to spare the module is loaded when it is needed.
        m_thread = platform::start_quiet_thread([this] {
            if (load()) warm_up();
        });
    }

    // The module's entry point `entry`, or why the module or the entry is missing.
    ModuleEntry entry(const char* entry) {
        wait();
        m_started = true;
        if (!load()) return missing_entry(m_failure);
        ModuleEntry found;
        found.address = ::dlsym(m_module, entry);
        if (!found.address) {
            const char* error = ::dlerror();
            return missing_entry(error ? error : "it has no entry point");
        }
        return found;
    }

  private:
    void wait() {
        if (m_thread.joinable()) m_thread.join();
    }

    bool load() {
        if (m_module) return true;
        if (!m_failure.empty()) return false;
        const std::string path = window_module_path();
        if (path.empty()) {
            m_failure = "its module is missing";
            return false;
        }
        m_module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_module) {
            const char* error = ::dlerror();
            m_failure = error ? error : "it cannot be loaded";
            return false;
        }
        return true;
    }

    void warm_up() {
        const auto warm = reinterpret_cast<frontend::WindowModuleWarmUp>(
            ::dlsym(m_module, frontend::kWindowModuleWarmUp));
        if (warm) warm();
    }

    bool m_started = false;
    void* m_module = nullptr;
    std::string m_failure;
    std::thread m_thread;
};

ModuleLoader& module_loader() {
    static ModuleLoader loader;
    return loader;
}

ModuleEntry module_entry(const char* entry) {
    return module_loader().entry(entry);
}

} // namespace

std::string window_qt_version() {
    if (!window_front_end_built()) return {};
    const auto version =
        reinterpret_cast<frontend::QtVersionEntry>(module_entry(frontend::kQtVersionEntry).address);
    const char* text = version ? version() : nullptr;
    return text ? text : "";
}

namespace {

// The terminal's printer: Qt's printing without a display, from the module, which is loaded
// only when the first print is sent, so that a terminal run that never prints never maps Qt.
class ModulePrintService final : public engine::PrintService {
  public:
    engine::PrintOutcome print(const engine::PrintDestination& destination,
                               const engine::PrintRequest& request) override {
        if (!m_service) {
            const ModuleEntry maker = module_entry(frontend::kPrintServiceMaker);
            const auto make = reinterpret_cast<frontend::PrintServiceMaker>(maker.address);
            if (make) m_service.reset(make());
            if (!m_service) {
                engine::PrintOutcome outcome;
                outcome.error = ENOTSUP;
                outcome.message =
                    "Printing needs the window front end, which cannot be loaded: " +
                    (maker.message.empty() ? std::string("no printer was made") : maker.message);
                return outcome;
            }
        }
        return m_service->print(destination, request);
    }

  private:
    std::unique_ptr<engine::PrintService> m_service;
};

} // namespace

void begin_loading_window_front_end() {
    module_loader().begin();
}

int run_in_window(int argc, char** argv, const StartupOptions& options, RunContext& context) {
    const ModuleEntry entry = module_entry(frontend::kWindowModuleMain);
    const auto main = reinterpret_cast<frontend::WindowModuleMain>(entry.address);
    if (!main) {
        std::fprintf(stderr, "ko: the window front end cannot be loaded: %s\n",
                     entry.message.c_str());
        return 1;
    }
    frontend::WindowModeSetup setup;
    setup.argc = argc;
    setup.argv = argv;
    setup.hex_mode = options.hex_mode;
    if (options.hex_mode) setup.hex_file = options.first_file;
    setup.hex_text_in_memory = options.hex_mode && options.text_in_memory;
    setup.program_name = options.base_name;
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

std::unique_ptr<engine::PrintService> make_print_service() {
    return std::make_unique<ModulePrintService>();
}

#else

void begin_loading_window_front_end() {}

bool window_front_end_built() {
    return false;
}

std::string window_qt_version() {
    return {};
}

bool window_display_available() {
    return false;
}

int run_in_window(int, char**, const StartupOptions&, RunContext&) {
    return 1;
}

std::unique_ptr<engine::PrintService> make_print_service() {
    return nullptr;
}

#endif

} // namespace ko::startup
