// The entry point start-up finds by name when it loads the window front end.

#include "frontend/qt/window_module.hpp"

#include "frontend/qt/qt_printing.hpp"
#include "frontend/qt/window_mode.hpp"

extern "C" int ko_window_main(ko::frontend::WindowModeSetup* setup) {
    return ko::frontend::run_window_mode(*setup);
}

extern "C" ko::engine::PrintService* ko_window_print_service() {
    return new ko::frontend::OffscreenPrintService();
}
