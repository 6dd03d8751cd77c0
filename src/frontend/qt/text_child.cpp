/*
 * The text child window paints the engine's view of a file as cells and keeps its scroll bars in
 * line with that view. Scroll bar actions, wheel turns, keys, the context menu and mouse clicks
 * become engine calls or queued input. Every engine call goes through m_ctx.link, and the handlers
 * that use it return early when it is null. render with zero rows and columns is used where only
 * the view's position and extent matter. Once m_closing is set, scroll bar refreshes and resizes
 * no longer reach the engine.
 */
#include "frontend/qt/text_child.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "engine/core/command_codes.hpp"
#include "frontend/qt/cell_painter.hpp"
#include "frontend/qt/child_input.hpp"
#include "frontend/qt/popup_menu.hpp"
#include "frontend/qt/win1252.hpp"

namespace ko::frontend {
namespace {

bool clipboard_has_text() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

TextChild::TextChild(FrontendContext& ctx, QWidget* parent)
    : CellChild(ctx, Qt::IBeamCursor, Qt::ScrollBarAsNeeded, parent) {
    setWindowTitle(QString());
}

TextChild::~TextChild() = default;

// ---- engine::ChildWindow -----------------------------------------------------------------

void TextChild::place_caret(int column0, int row0) {
    move_caret(column0, row0);
    refresh_scroll_bars();
}

void TextChild::request_repaint(bool /*erase*/) {
    viewport()->update();
    refresh_scroll_bars();
}

void TextChild::set_title(const std::string& title) {
    show_title(file_name_text(title));
}

// After an accepted close, later requests pass at once; before that, both the window's own
// question and the engine's quit_window must agree before m_closing is set.
bool TextChild::close_request() {
    if (m_closing) return true;
    if (!may_ask_to_close()) return false;
    if (!m_ctx.link || !m_ctx.link->quit_window(this)) return false;
    m_closing = true;
    return true;
}

// ---- painting ----------------------------------------------------------------------------

bool TextChild::paint_cells(QPainter& p, const QColor& text, const QColor& base) {
    if (!m_ctx.link) return false;
    CellGrid grid;
    grid.font = m_ctx.font;
    grid.cell_width = m_cell_width;
    grid.cell_height = m_cell_height;
    grid.run_font = m_run_font;
    grid.text = text;
    grid.base = base;
    // One more row and column than fit whole, so partly visible cells are drawn too.
    const ViewCells view = m_ctx.link->render(this, m_rows + 1, m_columns + 1);
    for (int r = 0; r < view.rows; ++r) {
        // Rows lie view.columns cells apart in the flat vector; e.g. with 81 columns row 2 starts
        // at cell 162 and is drawn at y = 2 × cell height.
        paint_cell_row(p, grid, view.cells.data() + static_cast<std::size_t>(r * view.columns),
                       view.columns, r * m_cell_height);
    }
    // A wide character under the caret: the replace caret covers both of its cells.
    m_caret_cells = 1;
    if (m_caret_row >= 0 && m_caret_row < view.rows && m_caret_column >= 0 &&
        m_caret_column < view.columns &&
        view.cells[static_cast<std::size_t>(m_caret_row * view.columns + m_caret_column)].width ==
            2)
        m_caret_cells = 2;
    return true;
}

bool TextChild::viewportEvent(QEvent* event) {
    return QAbstractScrollArea::viewportEvent(event);
}

QVariant TextChild::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        // The input method wants widget coordinates, so the viewport's offset inside the scroll
        // area is added to the caret rectangle.
        return QRectF(caret_rectangle().translated(viewport()->pos()));
    }
    if (query == Qt::ImEnabled) return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

// ---- scroll bars -------------------------------------------------------------------------

void TextChild::update_scroll_bars(const ViewCells& view) {
    // The vertical bar is set again only when the top line, line count or visible rows changed, so
    // repeated refreshes of a still view cost nothing.
    if (view.top != m_last_top || view.line_count != m_last_count || m_rows != m_last_rows) {
        m_last_top = view.top;
        m_last_count = view.line_count;
        m_last_rows = m_rows;
        // The bar's signals stay on: the scroll area shows or hides the bar when it hears
        // of the new range (its value signal only scrolls the view, which paints itself).
        set_bar(verticalScrollBar(), std::max(0, view.line_count - m_rows), m_rows, view.top);
    }
    if (view.has_text && (view.left != m_last_left || view.longest != m_last_longest ||
                          m_columns != m_last_columns)) {
        m_last_left = view.left;
        m_last_longest = view.longest;
        m_last_columns = m_columns;
        // The +1 allows one column past the longest line; e.g. longest 90 with 80 columns gives a
        // maximum of 11.
        set_bar(horizontalScrollBar(), std::max(0, view.longest + 1 - m_columns), m_columns,
                view.left);
    }
}

void TextChild::refresh_scroll_bars() {
    if (!m_ctx.link || m_closing) return;
    update_scroll_bars(m_ctx.link->render(this, 0, 0));
}

void TextChild::run_scroll(int command) {
    if (m_ctx.input.busy || !m_ctx.link || m_ctx.hex_wheel) return;
    m_ctx.link->scroll(this, command);
    // -1 never matches a view, so the next update sets both bars' positions even if the view did
    // not move.
    m_last_top = m_last_left = -1;
    refresh_scroll_bars();
    viewport()->update();
}

void TextChild::on_vertical_action(int action) {
    constexpr BarCommands kCommands{engine::VIEW_LINE_DOWN,   engine::VIEW_LINE_UP,
                                    engine::SCROLL_PAGE_DOWN, engine::SCROLL_PAGE_UP,
                                    engine::FBEGIN,           engine::FEND};
    on_bar_action(action, true, kCommands);
}

void TextChild::on_horizontal_action(int action) {
    BarCommands commands;
    commands.step_add = engine::VIEW_COL_RIGHT;
    commands.step_sub = engine::VIEW_COL_LEFT;
    commands.page_add = engine::VIEW_WIDTH_RIGHT;
    commands.page_sub = engine::VIEW_WIDTH_LEFT;
    on_bar_action(action, false, commands);
}

void TextChild::on_bar_action(int action, bool vertical, const BarCommands& commands) {
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    if (action == QAbstractSlider::SliderMove) {
        if (!m_ctx.input.busy && m_ctx.link && !m_ctx.hex_wheel) {
            m_ctx.link->scroll_to(this, vertical, bar->sliderPosition());
            viewport()->update();
        }
        return;
    }
    const int command = bar_command(action, commands);
    if (command < 0) return;
    run_scroll(command);
    // The bar shows the engine's view, not its own idea of the step.
    bar->setSliderPosition(std::max(0, vertical ? m_last_top : m_last_left));
}

void TextChild::wheel_by(int delta) {
    if (m_ctx.hex_wheel) {
        m_ctx.hex_wheel(delta);
        return;
    }
    if (m_ctx.input.busy || !m_ctx.link) return;
    turn_wheel(delta, [this](bool up, int lines) {
        // A negative count or one above the visible rows scrolls a page instead; e.g. 3 lines in a
        // 30-row window run three single-line steps.
        if (lines < 0 || lines > m_rows) {
            run_scroll(up ? engine::SCROLL_PAGE_UP : engine::SCROLL_PAGE_DOWN);
        } else {
            for (int i = 0; i < lines; ++i) {
                run_scroll(up ? engine::VIEW_LINE_UP : engine::VIEW_LINE_DOWN);
            }
        }
    });
}

// ---- size, keys, menu --------------------------------------------------------------------

void TextChild::size_changed() {
    // The engine hears the new size first; the saved rows and columns are cleared so both bars are
    // recomputed with the new page size.
    if (m_ctx.link && !m_closing) m_ctx.link->resized(this, m_rows, m_columns);
    m_last_rows = m_last_columns = -1;
    refresh_scroll_bars();
}

void TextChild::report_size() {
    measure();
    size_changed();
}

void TextChild::keyPressEvent(QKeyEvent* event) {
    if (forward_child_key(m_ctx, event) == KeyRoute::popup_menu)
        show_popup_menu(caret_rectangle().bottomLeft());
}

void TextChild::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // The right button opens the menu at its press; this serves the keyboard.
    if (event->reason() != QContextMenuEvent::Mouse)
        show_popup_menu(caret_rectangle().bottomLeft());
}

void TextChild::show_popup_menu(const QPoint& at) {
    if (m_ctx.input.busy || !m_ctx.link) return;
    QMenu* menu = make_popup_menu(this, m_ctx.link->menu_states(), clipboard_has_text());
    QAction* chosen = menu->exec(viewport()->mapToGlobal(at));
    // The item's data holds its command code, posted as menu input to the key queue rather than
    // run here.
    if (chosen) keys::post_menu_command(m_ctx.input.keys, chosen->data().toInt());
    menu->deleteLater();
}

// ---- mouse -------------------------------------------------------------------------------

void TextChild::queue_mouse(MouseKind kind, const QPoint& pos, Qt::MouseButtons buttons,
                            Qt::KeyboardModifiers mods, bool press) {
    if (!m_ctx.link) return;
    const ViewCells view = m_ctx.link->render(this, 0, 0);
    MouseEvent ev;
    ev.kind = kind;
    ev.buttons = buttons.testFlag(Qt::RightButton) ? 2 : 1;
    // Clicks in the right half of a cell go to the cell after it, as between characters.
    ev.x_units = (std::max(0, pos.x() + m_cell_width / 2) / m_cell_width + view.left) * 8;
    ev.y_units = (std::max(0, pos.y()) / m_cell_height + view.top) * 8;
    ev.shift = mods.testFlag(Qt::ShiftModifier);
    ev.dragging = m_dragging;
    ev.press = press;
    ev.step_x = m_step_x;
    ev.step_y = m_step_y;
    m_ctx.input.mouse.push_back(ev);
}

void TextChild::mousePressEvent(QMouseEvent* event) {
    // While input is busy, a right press goes to the base class handler instead of opening the
    // menu.
    if (!m_ctx.input.busy && event->button() == Qt::RightButton) {
        show_popup_menu(event->position().toPoint());
        return;
    }
    CellChild::mousePressEvent(event);
}

int TextChild::horizontal_drag_step(int x) const {
    // Dragging at the left edge or inside the last column steps 8 units; e.g. 80 columns of 8
    // pixels step right from x = 632.
    return x < 1 ? -8 : (x >= (m_columns - 1) * m_cell_width ? 8 : 0);
}

} // namespace ko::frontend
