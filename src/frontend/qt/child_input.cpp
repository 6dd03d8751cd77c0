/*
 * Sends a child's keys and input-method text to the engine's key queue and keeps the maximised
 * state of child windows. While the engine is busy nothing is queued: every key is swallowed, and
 * only Esc or Ctrl+C leaves a mark, the stop flag. The maximised state is written to the settings
 * only when it changes.
 */
#include "frontend/qt/child_input.hpp"

#include "frontend/qt/settings_port.hpp"
#include "keys/window_byte_reader.hpp"

namespace ko::frontend {
namespace {

constexpr std::uint32_t kMaximizedStyle =
    0x01000000u; // the stored "Show" value of a maximised child

} // namespace

KeyRoute forward_child_key(FrontendContext& ctx, QKeyEvent* event) {
    // Each key is accepted while busy, so none reaches focus moves or menus. The route reported is
    // ignored, so the caller opens no popup menu.
    if (ctx.input.busy) {
        // Long work looks at this between its steps.
        if (event->key() == Qt::Key_Escape ||
            (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)))
            ctx.input.stop_requested = true;
        event->accept();
        return KeyRoute::ignored;
    }
    const KeyDecision d = translate_key(event->key(), event->modifiers(), event->text());
    switch (d.route) {
    case KeyRoute::engine:
        for (const auto& ev : d.events)
            keys::push_key_event(ctx.input.keys, ev);
        event->accept();
        break;
    case KeyRoute::popup_menu:
        event->accept();
        break;
    // Ignoring these lets Qt pass the key on to the parent, where the menu bar and the system can
    // handle it.
    case KeyRoute::menu_bar:
    case KeyRoute::system:
    case KeyRoute::ignored:
        event->ignore();
        break;
    }
    return d.route;
}

void forward_input_method(FrontendContext& ctx, QInputMethodEvent* event) {
    // Committed text typed while the engine is busy is dropped, but the event is still accepted.
    if (!ctx.input.busy) {
        for (const auto& ev : translate_commit(event->commitString()))
            keys::push_key_event(ctx.input.keys, ev);
    }
    event->accept();
}

void remember_child_maximized(FrontendContext& ctx, QMdiSubWindow* sub, bool closing) {
    // A minimised or closing subwindow is skipped, so minimising or closing a maximised child does
    // not record it as not maximised.
    if (!sub || closing || sub->isMinimized()) return;
    const bool maximized = sub->isMaximized();
    // Unchanged states write nothing. Without a settings store, only the in-memory flag changes.
    if (maximized == ctx.child_maximized) return;
    ctx.child_maximized = maximized;
    if (ctx.settings) ctx.settings->write_dword(kKeyChild, "Show", maximized ? kMaximizedStyle : 0);
}

} // namespace ko::frontend
