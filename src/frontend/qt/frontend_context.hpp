#pragma once
// The state the frame and its child windows share: the registry, the engine link, the
// input slots, the screen font and the caret sizes. One record per frame; tests build
// their own.

#include <QFont>
#include <functional>

#include "frontend/qt/caret.hpp"
#include "frontend/qt/engine_link.hpp"
#include "frontend/qt/screen_font.hpp"
#include "frontend/qt/settings_port.hpp"
#include "frontend/qt/window_input.hpp"

class QWidget;

namespace ko::frontend {

struct FrontendContext {
    SettingsPort* settings = nullptr; // not owned
    EngineLink* link = nullptr;       // not owned
    WindowSlots input;
    CaretSizes caret;
    ScreenFontValues font_values;
    QFont font;
    int font_serial = 0;            // raised on every font change; children re-measure
    bool child_maximized = false;   // new children open maximised
    bool engine_activating = false; // the engine itself activates a child: no switch back
    int beeps = 0;                  // beeps given, for the tests
    // Set while the hex window is shown: the wheel anywhere pages the hex view, and the text
    // windows' scroll bars leave the text alone.
    std::function<void(int delta)> hex_wheel;
};

// Reads the font, caret sizes and the children's maximised state from the registry.
void load_frontend_settings(FrontendContext& ctx);

} // namespace ko::frontend
