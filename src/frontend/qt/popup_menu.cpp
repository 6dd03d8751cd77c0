/*
 * Builds the context menu from five fixed rows of command code, label and enabling condition. Each
 * action stores its code as data for the caller to act on, and is enabled only when its condition
 * holds and the engine also reports the command available.
 */
#include "frontend/qt/popup_menu.hpp"

#include <QAction>
#include <QMenu>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"

namespace ko::frontend {

QMenu* make_popup_menu(QWidget* parent, const MenuStates& states, bool clipboard_has_text) {
    struct Row {
        int id;
        const char* label;
        bool enabled;
    };
    // Paste needs both clipboard text and a text to paste into; the others follow only the block
    // mark or the text.
    const Row rows[] = {
        {engine::CUTCLIP, "Cu&t", states.block_marked},
        {engine::COPYCLIP, "&Copy", states.block_marked},
        {engine::PASTECLIP, "&Paste", clipboard_has_text && states.has_text},
        {engine::BLOCK_Y, "&Delete", states.block_marked},
        {engine::BLOCK_ALL, "Select &All", states.has_text},
    };
    auto* menu = new QMenu(parent);
    for (const auto& row : rows) {
        QAction* a = menu->addAction(QString::fromLatin1(row.label));
        a->setData(row.id);
        a->setEnabled(row.enabled && engine::command_available(row.id));
    }
    return menu;
}

} // namespace ko::frontend
