// The entry point start-up finds by name when it loads the window front end.

#include "frontend/qt/window_module.hpp"

#include <QtGlobal>

#include <dlfcn.h>

#include "frontend/qt/qt_printing.hpp"
#include "frontend/qt/window_mode.hpp"

extern "C" int ko_window_main(ko::frontend::WindowModeSetup* setup) {
    return ko::frontend::run_window_mode(*setup);
}

extern "C" ko::engine::PrintService* ko_window_print_service() {
    return new ko::frontend::OffscreenPrintService();
}

extern "C" const char* ko_window_qt_version() {
    return qVersion();
}

extern "C" void ko_window_warm_up() {
    // The font configuration (its files parsed, the font cache mapped): the fonts of the
    // first screen are looked up in it. The library is one the module already brought in.
    void* fontconfig = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!fontconfig) return;
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(::dlsym(fontconfig, "FcInit"))) init();
    // Only the reference taken above is let go: the module keeps the library loaded.
    static_cast<void>(::dlclose(fontconfig));
}
