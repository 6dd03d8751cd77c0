#include "frontend/qt/frontend_context.hpp"

namespace ko::frontend {

void load_frontend_settings(FrontendContext& ctx) {
    if (!ctx.settings) return;
    ctx.caret = read_caret_sizes(*ctx.settings);
    ctx.font_values = read_screen_font(*ctx.settings);
    ctx.font = make_screen_font(ctx.font_values);
    ++ctx.font_serial;
    // Only the maximised style bit counts; other values mean not maximised.
    ctx.child_maximized = read_dword_or(*ctx.settings, kKeyChild, "Show", 0) == 0x01000000u;
}

} // namespace ko::frontend
