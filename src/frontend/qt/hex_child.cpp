#include "frontend/qt/hex_child.hpp"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <utility>

#include "engine/core/command_codes.hpp"
#include "frontend/qt/child_input.hpp"
#include "frontend/qt/win1252.hpp"
#include "hex/hex_view.hpp"

namespace ko::frontend {
namespace {

int bar_value(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

} // namespace

HexChild::HexChild(FrontendContext& ctx, QWidget* parent)
    : CellChild(ctx, Qt::ArrowCursor, Qt::ScrollBarAlwaysOn, parent) {
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
            &HexChild::on_vertical_released);
}

HexChild::~HexChild() = default;

// ---- what the hex editor asks ------------------------------------------------------------

void HexChild::place_caret(int layout_column, int layout_line) {
    move_caret(layout_column, layout_line);
    refresh_scroll_bars();
}

void HexChild::request_repaint() {
    viewport()->update();
    refresh_scroll_bars();
}

void HexChild::set_title(const QString& title) {
    show_title(title);
}

bool HexChild::close_request() {
    if (m_closing) return true;
    if (!may_ask_to_close() || !m_ctx.link) return false;
    HexWindowState state;
    if (!m_ctx.link->hex_state(state)) return true; // no editor runs: nothing to keep
    // Typed bytes live only in the part buffer: they are offered for saving on every way out.
    if (!m_ctx.link->hex_offer_save()) {
        if (m_ctx.input.frame_closing) m_ctx.input.close_cancelled = true;
        return false;
    }
    // The loop ends with its own command: a text's copy goes back to the text window.
    keys::post_menu_command(m_ctx.input.keys,
                            state.held_as_text ? engine::FORMAT_T : engine::FILE_Q);
    m_closing = true;
    return true;
}

// ---- painting ----------------------------------------------------------------------------

bool HexChild::paint_cells(QPainter& p, const QColor& text, const QColor& base) {
    HexWindowState state;
    if (!m_ctx.link || !m_ctx.link->hex_state(state)) return false;
    const QFontMetrics fm(m_ctx.font);
    const int ascent = fm.ascent();
    const int shown = std::min(hex::kHexViewColumns - m_offset, m_columns + 1);
    // A view's cells from window line `first_line` and window column `first_column` on.
    const auto paint_view = [&](const hex::HexView& view, int first_line, int first_column,
                                int left, int count) {
        for (std::size_t line = 0; line < view.lines.size(); ++line) {
            const auto& cells = view.lines[line];
            const int y = (first_line + static_cast<int>(line)) * m_cell_height;
            for (int i = 0; i < count; ++i) {
                const int column = left + i;
                if (column < 0 || column >= static_cast<int>(cells.size())) continue;
                const hex::HexCell& cell = cells[static_cast<std::size_t>(column)];
                // Block and shadow cursor swap the colours; a changed byte keeps red text, a
                // byte that differs from the compared file's is drawn dark cyan.
                QColor fg = text, bg = base;
                if (cell.attribute & hex::kHexCellSwapped) std::swap(fg, bg);
                if (cell.attribute & hex::kHexCellChanged)
                    fg = Qt::red;
                else if (cell.attribute & hex::kHexCellDiffers)
                    fg = Qt::darkCyan;
                const int x = (first_column + i) * m_cell_width;
                if (bg != base) p.fillRect(QRect(x, y, m_cell_width, m_cell_height), bg);
                if (cell.byte == ' ') continue;
                p.setPen(fg);
                p.drawText(x, y + ascent, QString(ansi_char(cell.byte)));
            }
        }
    };
    paint_view(state.view, 0, 0, m_offset, shown);
    if (state.compare_view) {
        // The compared file beside the view when the window holds both, else below it.
        if (m_columns >= 2 * hex::kHexViewColumns + 1)
            paint_view(*state.compare_view, 0, hex::kHexViewColumns + 1, 0, hex::kHexViewColumns);
        else
            paint_view(*state.compare_view, hex::kHexViewLines, 0, m_offset, shown);
    }
    // The two rules lie between cells: half a line below the header, half a column left of
    // the ASCII field.
    p.setPen(QPen(text, 0));
    p.setRenderHint(QPainter::Antialiasing, false);
    const double w = m_cell_width;
    const double h = m_cell_height;
    const double rule_y = hex::kHorizontalRuleHalfLines * h / 2.0;
    p.drawLine(QLineF(-m_offset * w, rule_y, (hex::kHexViewColumns - m_offset) * w, rule_y));
    const double rule_x = (hex::kVerticalRuleHalfColumns / 2.0 - m_offset) * w;
    p.drawLine(QLineF(rule_x, rule_y, rule_x, hex::kHexViewLines * h));
    if (state.compare_view) return true; // no room for the data inspector beside two views
    // The data inspector beside the view or below it, in the window's own cells.
    const hex::InspectorPanel panel = m_ctx.link->hex_inspector(m_columns, m_rows, m_offset);
    for (std::size_t line = 0; line < panel.lines.size(); ++line) {
        const int y = (panel.line + static_cast<int>(line)) * m_cell_height;
        const auto& cells = panel.lines[line];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int x = (panel.column + static_cast<int>(i)) * m_cell_width;
            QColor fg = text, bg = base;
            if (cells[i].attribute & hex::kHexCellSwapped) std::swap(fg, bg);
            if (bg != base) p.fillRect(QRect(x, y, m_cell_width, m_cell_height), bg);
            if (cells[i].byte == ' ') continue;
            p.setPen(fg);
            p.drawText(x, y + ascent, QString(ansi_char(cells[i].byte)));
        }
    }
    return true;
}

// ---- scroll bars -------------------------------------------------------------------------

void HexChild::refresh_scroll_bars() {
    // Setting a bar's position reports a thumb move; that one is the window's own. The
    // signals stay on: the scroll area shows or hides a bar when it hears of its range.
    const bool was = std::exchange(m_setting_bars, true);
    QScrollBar* h = horizontalScrollBar();
    const int widest = std::max(0, hex::kHexViewColumns - m_columns);
    if (h->maximum() != widest || h->pageStep() != m_columns || h->value() != m_offset)
        set_bar(h, widest, m_columns, m_offset);
    HexWindowState state;
    if (m_ctx.link && !m_closing && m_ctx.link->hex_state(state) &&
        (state.part_index != m_last_part || state.last_part != m_last_range)) {
        m_last_part = state.part_index;
        m_last_range = state.last_part;
        QScrollBar* v = verticalScrollBar();
        v->setRange(0, bar_value(state.last_part));
        v->setPageStep(1);
        v->setSingleStep(1);
        if (!v->isSliderDown()) {
            v->setSliderPosition(bar_value(state.part_index));
            v->setValue(bar_value(state.part_index));
        }
    }
    m_setting_bars = was;
}

void HexChild::queue_command(int code) {
    if (m_ctx.input.busy) return;
    m_ctx.input.commands.push_back(code);
}

void HexChild::on_vertical_action(int action) {
    if (m_setting_bars) return;
    QScrollBar* bar = verticalScrollBar();
    if (action == QAbstractSlider::SliderMove) {
        if (m_ctx.input.busy || !m_ctx.link) return;
        HexWindowState state;
        if (!m_ctx.link->hex_state(state)) return;
        // Unsaved bytes make the drag a question; it is asked once the thumb is let go.
        if (bar->isSliderDown() && state.modified) {
            m_pending_thumb = bar->sliderPosition();
            return;
        }
        thumb_to(bar->sliderPosition());
        return;
    }
    // Arrows and page areas alike move by a part.
    constexpr BarCommands kCommands{engine::NPAGE, engine::PPAGE,  engine::NPAGE,
                                    engine::PPAGE, engine::FBEGIN, engine::FEND};
    const int command = bar_command(action, kCommands);
    if (command < 0) return;
    queue_command(command);
    // The bar shows the part the hex editor shows, not its own idea of the step.
    const bool was = std::exchange(m_setting_bars, true);
    bar->setSliderPosition(bar_value(m_last_part == ~std::uint64_t{0} ? 0 : m_last_part));
    m_setting_bars = was;
}

void HexChild::on_vertical_released() {
    if (m_pending_thumb < 0) return;
    const int part = std::exchange(m_pending_thumb, -1);
    thumb_to(part);
}

void HexChild::thumb_to(int part) {
    if (m_ctx.input.busy || !m_ctx.link || part < 0) return;
    // A drag that ends on the part shown changes nothing (its unsaved bytes stay as they are).
    HexWindowState state;
    const bool moved = m_ctx.link->hex_state(state) && state.part_index != std::uint64_t(part);
    hide_caret();
    if (moved) m_ctx.link->hex_show_part(static_cast<std::uint64_t>(part));
    // Shown or refused: the thumb goes where the part now shown is.
    m_last_part = ~std::uint64_t{0};
    refresh_scroll_bars();
    QScrollBar* v = verticalScrollBar();
    const bool was = std::exchange(m_setting_bars, true);
    v->setSliderPosition(bar_value(m_last_part));
    v->setValue(bar_value(m_last_part));
    m_setting_bars = was;
    viewport()->update();
}

void HexChild::set_offset(int offset) {
    const int clamped = std::clamp(offset, 0, std::max(0, hex::kHexViewColumns - m_columns));
    const bool changed = clamped != m_offset;
    m_offset = clamped;
    refresh_scroll_bars();
    if (changed) viewport()->update();
}

void HexChild::on_horizontal_action(int action) {
    if (m_ctx.input.busy || m_setting_bars) return;
    QScrollBar* bar = horizontalScrollBar();
    // The bar has worked out the step already (one column, a page of columns, the thumb).
    if (action == QAbstractSlider::SliderNoAction) return;
    set_offset(bar->sliderPosition());
    const bool was = std::exchange(m_setting_bars, true);
    bar->setSliderPosition(m_offset);
    m_setting_bars = was;
}

void HexChild::wheel_by(int delta) {
    if (m_ctx.input.busy) return;
    turn_wheel(delta, [this](bool up, int lines) {
        if (lines < 0 || lines > m_rows) lines = 1;
        for (int i = 0; i < lines; ++i)
            queue_command(up ? engine::PPAGE : engine::NPAGE);
    });
}

// ---- size, focus, keys -------------------------------------------------------------------

void HexChild::size_changed() {
    // A wider window shows more of the layout: the offset comes back so that no column
    // right of the layout's end is shown while columns on its left are hidden.
    set_offset(m_offset);
    m_last_part = ~std::uint64_t{0};
    refresh_scroll_bars();
}

void HexChild::keyPressEvent(QKeyEvent* event) {
    // The hex window has no popup menu: the popup key is taken and does nothing.
    forward_child_key(m_ctx, event);
}

// ---- mouse -------------------------------------------------------------------------------

void HexChild::queue_mouse(MouseKind kind, const QPoint& pos, Qt::MouseButtons /*buttons*/,
                           Qt::KeyboardModifiers /*mods*/, bool press) {
    MouseEvent ev;
    ev.kind = kind;
    ev.buttons = 1;
    // Whole cells of the layout: no rounding to the nearer cell border as between characters.
    ev.x_units = (std::max(0, pos.x()) / m_cell_width + m_offset) * 8;
    ev.y_units = (std::max(0, pos.y()) / m_cell_height) * 8;
    // The shift key as it is now, whatever the event carried.
    ev.shift = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    ev.dragging = m_dragging;
    ev.press = press;
    ev.step_x = m_step_x;
    ev.step_y = m_step_y;
    ev.hex = true;
    m_ctx.input.mouse.push_back(ev);
}

int HexChild::horizontal_drag_step(int x) const {
    return x < 0 ? -8 : (x > m_columns * m_cell_width ? 8 : 0);
}

} // namespace ko::frontend
