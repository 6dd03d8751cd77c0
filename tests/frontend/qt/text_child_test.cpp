/*
 * Tests TextChild, the text window shown in a sub-window of a FrameWindow, against a FakeLink that
 * stands in for the engine. The link supplies the view state (top line, left column, line count,
 * insert mode) and records what the window sends back: scroll commands, size and close requests.
 * Keys typed into the window end up in ctx.input.keys, and mouse actions end up in
 * ctx.input.mouse. ctx.input.busy is the switch that several tests flip to check that input is
 * dropped while the engine works.
 */
#include "frontend/qt/text_child.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>

#include "engine/core/command_codes.hpp"
#include "fake_link.hpp"
#include "frontend/qt/frame_window.hpp"
#include "frontend/qt/qt_host.hpp"

namespace ko::frontend {
namespace {

// The fixture wires settings and link into ctx before the frame is built, so the frame and its
// child see both from the start. It uses a fixed monospace font so that cell sizes are stable.
class TextChildTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx.settings = &settings;
        ctx.link = &link;
        ctx.font = QFont(QStringLiteral("DejaVu Sans Mono"), 10);
        ctx.font.setStyleHint(QFont::TypeWriter);
        ++ctx.font_serial;
        link.states.has_text = true;
        frame = std::make_unique<FrameWindow>(ctx, false);
        frame->resize(900, 700);
        frame->show();
        child = frame->create_text_child(QStringLiteral("/tmp/t"));
        child->sub_window()->resize(600, 400);
        // Lets the resize reach the child before focus is set, so the rows and columns reported to
        // the link match the 600 by 400 sub-window.
        QApplication::processEvents();
        child->setFocus();
        // Delivers the focus change, which the caret tests depend on.
        QApplication::processEvents();
    }
    QWidget* view() const { return child->viewport(); }
    // A point inside cell (column, row) of the view, `dx` pixels right of its left edge.
    QPoint cell_point(int column, int row, int dx = 1) const {
        // With 8-by-16 cells, cell_point(5, 2) is (41, 34): one pixel into column 5 and two pixels
        // below the top of row 2.
        return QPoint(column * child->cell_width() + dx, row * child->cell_height() + 2);
    }

    MemorySettings settings;
    test::FakeLink link;
    FrontendContext ctx;
    std::unique_ptr<FrameWindow> frame;
    TextChild* child = nullptr;
};

TEST_F(TextChildTest, KeysArriveAsKeyEventsForTheReader) {
    // Five clicks, five events: each key gives exactly one event, and none of them is swallowed by
    // the frame's shortcuts or by focus moves.
    QTest::keyClick(child, Qt::Key_Up);
    QTest::keyClick(child, Qt::Key_A, Qt::NoModifier);
    QTest::keyClick(child, Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(child, Qt::Key_Tab, Qt::NoModifier);
    QTest::keyClick(child, Qt::Key_Backtab, Qt::ShiftModifier);
    const auto& events = ctx.input.keys.events;
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, keys::key_event_virtual_key);
    EXPECT_EQ(events[0].code, 0x26);
    // Up arrives as a virtual key marked extended, with the code the reader expects.
    EXPECT_TRUE(events[0].extended);
    EXPECT_EQ(events[1].kind, keys::key_event_character);
    EXPECT_EQ(events[1].code, 'a');
    // With Alt held the character arrives upper case, carrying a scan code and the alt flag.
    EXPECT_EQ(events[2].code, 'X');
    EXPECT_EQ(events[2].scan_code, 0x2D);
    EXPECT_TRUE(events[2].alt);
    EXPECT_EQ(events[3].kind, keys::key_event_character); // Tab stays in the window
    EXPECT_EQ(events[3].code, 9);
    EXPECT_EQ(events[4].kind, keys::key_event_virtual_key);
    EXPECT_TRUE(child->hasFocus());
}

TEST_F(TextChildTest, EscDuringLongWorkAsksToStopAndTypesNothing) {
    QtHost host(ctx, frame.get());
    // Without long work in progress, Esc is an ordinary key, so no stop is requested.
    QTest::keyClick(child, Qt::Key_Escape); // no long work: Esc is typed
    EXPECT_FALSE(ctx.input.stop_requested);
    ctx.input.keys.events.clear();
    // Long work asks the host between its steps; what was typed meanwhile arrives then.
    QCoreApplication::postEvent(
        child, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    // A plain letter pending while the host polls is not an interrupt.
    EXPECT_FALSE(host.poll_interrupt());
    QCoreApplication::postEvent(child,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // Esc pending during a poll asks to stop, and so does Ctrl+C below. Once nothing is pending,
    // the next poll reports no interrupt.
    EXPECT_TRUE(host.poll_interrupt());
    QCoreApplication::postEvent(child,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier));
    EXPECT_TRUE(host.poll_interrupt());
    EXPECT_FALSE(host.poll_interrupt());
    // After the polls no key event is queued and busy is clear.
    EXPECT_TRUE(ctx.input.keys.events.empty());
    EXPECT_FALSE(ctx.input.busy);
}

TEST_F(TextChildTest, AltHGoesToTheEngineNotToTheHelpMenu) {
    QTest::keyClick(child, Qt::Key_H, Qt::AltModifier);
    ASSERT_EQ(ctx.input.keys.events.size(), 1u);
    EXPECT_EQ(ctx.input.keys.events[0].code, 'H');
    // Alt+H is delivered as an engine key with its scan code, and no menu popup opens.
    EXPECT_EQ(ctx.input.keys.events[0].scan_code, 0x23);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(TextChildTest, NoKeysWhileBusy) {
    ctx.input.busy = true;
    // While busy, a typed key is dropped instead of being queued for later.
    QTest::keyClick(child, Qt::Key_B);
    EXPECT_TRUE(ctx.input.keys.events.empty());
}

TEST_F(TextChildTest, CtrlHIsTheReplaceAccelerator) {
    QTest::keyClick(child, Qt::Key_H, Qt::ControlModifier);
    // Ctrl+H becomes the REPLSTR menu command and gives no key event. Shift+F5 gives neither in
    // the child.
    EXPECT_EQ(keys::take_menu_command(ctx.input.keys), engine::REPLSTR);
    EXPECT_TRUE(ctx.input.keys.events.empty());
    QTest::keyClick(child, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(keys::take_menu_command(ctx.input.keys), 0); // cascade is the frame's own
    EXPECT_TRUE(ctx.input.keys.events.empty());
}

TEST_F(TextChildTest, CaretSizeFollowsTheTypingMode) {
    // Column 3, row 2. The caret's bottom edge is at the bottom of row 2, so bottom + 1 is 3 * ch.
    child->place_caret(3, 2);
    const int cw = child->cell_width();
    const int ch = child->cell_height();
    link.insert = true;
    QRect r = child->caret_rectangle();
    EXPECT_EQ(r.left(), 3 * cw);
    EXPECT_EQ(r.bottom() + 1, 3 * ch);
    // The insert caret is 15% of the cell height and at least one pixel high: with ch = 16 that is
    // 16 * 15 / 100 = 2.
    EXPECT_EQ(r.height(), std::max(1, ch * 15 / 100));
    link.insert = false;
    r = child->caret_rectangle();
    // The overtype caret is 99% of the cell in both directions, and ctx.caret.replace_height
    // replaces the 99 for the height: 50 gives 8 pixels on a 16-pixel cell.
    EXPECT_EQ(r.height(), std::max(1, ch * 99 / 100));
    EXPECT_EQ(r.width(), std::max(1, cw * 99 / 100));
    ctx.caret.replace_height = 50;
    EXPECT_EQ(child->caret_rectangle().height(), std::max(1, ch * 50 / 100));
    const QRect reported = child->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The input-method cursor rectangle has the caret's size, so an input method can place its
    // window at the caret.
    EXPECT_EQ(reported.size(), child->caret_rectangle().size());
}

TEST_F(TextChildTest, CaretGoesWithTheFocus) {
    child->show_caret();
    EXPECT_TRUE(child->caret_visible());
    frame->setFocus();
    child->clearFocus();
    QApplication::processEvents();
    // Giving the focus to the frame hides the caret, which needs the queued focus events processed
    // first.
    EXPECT_FALSE(child->caret_visible());
}

TEST_F(TextChildTest, ClickQueuesThePressPosition) {
    // link.top and link.left are the engine's first visible line and column. Positions are sent in
    // units of 8 per cell, counted from the start of the text: (5 + 4) * 8 = 72 and (2 + 10) * 8 =
    // 96.
    link.top = 10;
    link.left = 4;
    QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, cell_point(5, 2));
    ASSERT_EQ(ctx.input.mouse.size(), 1u);
    const MouseEvent& ev = ctx.input.mouse.front();
    EXPECT_EQ(ev.kind, MouseKind::click);
    EXPECT_TRUE(ev.press);
    EXPECT_FALSE(ev.shift);
    EXPECT_EQ(ev.x_units, (5 + 4) * 8);
    EXPECT_EQ(ev.y_units, (2 + 10) * 8);
    ctx.input.mouse.clear();
    // The right half of a cell counts as the next column.
    QTest::mouseClick(view(), Qt::LeftButton, Qt::ShiftModifier,
                      cell_point(5, 2, child->cell_width() - 1));
    ASSERT_EQ(ctx.input.mouse.size(), 1u);
    EXPECT_EQ(ctx.input.mouse.front().x_units, (6 + 4) * 8);
    EXPECT_TRUE(ctx.input.mouse.front().shift);
}

TEST_F(TextChildTest, DragStartsOnlyAfterOneCell) {
    const QPoint press = cell_point(5, 2);
    QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, press);
    ctx.input.mouse.clear();
    // Less than one cell to the right of the press: too small a move to start a drag.
    const QPoint small = press + QPoint(child->cell_width() - 2, 0);
    QMouseEvent move1(QEvent::MouseMove, small, view()->mapToGlobal(small), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &move1);
    EXPECT_TRUE(ctx.input.mouse.empty());
    const QPoint far = cell_point(9, 3);
    QMouseEvent move2(QEvent::MouseMove, far, view()->mapToGlobal(far), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &move2);
    ASSERT_EQ(ctx.input.mouse.size(), 1u);
    EXPECT_TRUE(ctx.input.mouse.front().dragging);
    EXPECT_FALSE(ctx.input.mouse.front().press);
    // The drag position is in the same 8-per-cell units, counted from the view's top and left as
    // the link leaves them.
    EXPECT_EQ(ctx.input.mouse.front().x_units, 9 * 8);
    EXPECT_EQ(ctx.input.mouse.front().y_units, 3 * 8);
    QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, far);
}

TEST_F(TextChildTest, DraggingPastTheEdgeAutoscrolls) {
    const QPoint press = cell_point(2, 2);
    QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, press);
    ctx.input.mouse.clear();
    // Five pixels below the last full row, that is, outside the text area.
    const QPoint below(press.x(), child->rows() * child->cell_height() + 5);
    QMouseEvent move(QEvent::MouseMove, below, view()->mapToGlobal(below), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &move);
    EXPECT_TRUE(ctx.input.mouse.empty()); // the timer queues, not the move
    // Waits long enough for the autoscroll timer to fire at least once. Its event steps 8 units,
    // one row, downward and none sideways.
    QTest::qWait(100);
    ASSERT_FALSE(ctx.input.mouse.empty());
    EXPECT_EQ(ctx.input.mouse.front().step_y, 8);
    EXPECT_EQ(ctx.input.mouse.front().step_x, 0);
    QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, below);
    ctx.input.mouse.clear();
    // After the release, another wait must queue nothing.
    QTest::qWait(80);
    EXPECT_TRUE(ctx.input.mouse.empty()); // the release stopped the timer
}

TEST_F(TextChildTest, DoubleClickIsQueuedAsSuch) {
    QTest::mouseDClick(view(), Qt::LeftButton, Qt::NoModifier, cell_point(1, 1));
    bool seen = false;
    // A double click also queues press and release events, so the test only looks for one
    // double_click among them.
    for (const auto& ev : ctx.input.mouse)
        seen = seen || ev.kind == MouseKind::double_click;
    EXPECT_TRUE(seen);
}

TEST_F(TextChildTest, WheelRunsLineOrPageCommands) {
    const int lines = QGuiApplication::styleHints()->wheelScrollLines();
    // -120 is one notch downward. When the wheel's line count fits in the window, it gives that
    // many VIEW_LINE_DOWN commands.
    child->wheel_by(-120);
    if (lines <= child->rows()) {
        EXPECT_EQ(link.scrolls,
                  std::vector<int>(static_cast<std::size_t>(lines), engine::VIEW_LINE_DOWN));
    }
    link.scrolls.clear();
    child->wheel_by(60); // half a notch does nothing yet
    EXPECT_TRUE(link.scrolls.empty());
    // The two halves add up to a full notch upward, so the second call scrolls.
    child->wheel_by(60);
    EXPECT_FALSE(link.scrolls.empty());
    EXPECT_EQ(link.scrolls.front(), engine::VIEW_LINE_UP);

    // A window of fewer rows than the wheel lines scrolls one page per notch.
    link.scrolls.clear();
    // The height is the sub-window's frame and bars plus exactly two rows of cells, so the
    // viewport holds fewer rows than one notch scrolls.
    child->sub_window()->resize(300, child->sub_window()->height() - child->viewport()->height() +
                                         child->cell_height() * 2);
    QApplication::processEvents();
    ASSERT_LT(child->rows(), lines);
    child->wheel_by(120);
    // With fewer rows than wheel lines, one notch gives a single page command instead of lines.
    EXPECT_EQ(link.scrolls, std::vector<int>{engine::SCROLL_PAGE_UP});
    link.scrolls.clear();
    ctx.input.busy = true;
    // While busy, the wheel sends nothing.
    child->wheel_by(-120);
    EXPECT_TRUE(link.scrolls.empty());
}

TEST_F(TextChildTest, ScrollBarActionsBecomeScrollCommands) {
    QScrollBar* v = child->verticalScrollBar();
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    v->triggerAction(QAbstractSlider::SliderPageStepSub);
    v->triggerAction(QAbstractSlider::SliderToMaximum);
    QScrollBar* h = child->horizontalScrollBar();
    h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Each bar action maps to one engine command: line down, page up, end of file, column left and
    // view width right. The bars' own arithmetic does not move the view.
    EXPECT_EQ(link.scrolls,
              (std::vector<int>{engine::VIEW_LINE_DOWN, engine::SCROLL_PAGE_UP, engine::FEND,
                                engine::VIEW_COL_LEFT, engine::VIEW_WIDTH_RIGHT}));
    // After the commands the vertical bar is set back from link.top, so it shows the engine's
    // position and not the position Qt computed.
    EXPECT_EQ(v->value(), link.top); // the bar shows the engine's view
}

TEST_F(TextChildTest, ScrollBarsShowTheView) {
    link.top = 30;
    link.line_count = 100;
    child->request_repaint(false);
    QScrollBar* v = child->verticalScrollBar();
    // The range stops one page before the end: with 20 rows and 100 lines the maximum is 80, the
    // page step is 20 and the value is the top line, 30.
    EXPECT_EQ(v->maximum(), 100 - child->rows());
    EXPECT_EQ(v->pageStep(), child->rows());
    EXPECT_EQ(v->value(), 30);
}

TEST_F(TextChildTest, ScrollBarsAppearOnceTheTextOutgrowsTheWindow) {
    // As a file is read into a window just opened: first nothing, then the text.
    link.line_count = 1;
    link.longest = 1;
    child->request_repaint(false);
    QApplication::processEvents();
    // With one short line the bars stay hidden. They appear after a repaint once the line count
    // and the longest line exceed the window.
    EXPECT_FALSE(child->verticalScrollBar()->isVisible());
    EXPECT_FALSE(child->horizontalScrollBar()->isVisible());
    link.line_count = 500;
    link.longest = 1000;
    child->request_repaint(false);
    QApplication::processEvents();
    EXPECT_TRUE(child->verticalScrollBar()->isVisible());
    EXPECT_TRUE(child->horizontalScrollBar()->isVisible());
}

TEST_F(TextChildTest, SizeGoesToTheEngineWithAtLeastOneCell) {
    // The fixture's resize already reported the window's size in cells to the link.
    EXPECT_EQ(link.last_columns, child->columns());
    EXPECT_EQ(link.last_rows, child->rows());
    child->sub_window()->resize(40, 60);
    QApplication::processEvents();
    // A 40-by-60 sub-window may leave less than a cell of viewport, yet the size is still at least
    // one column and one row.
    EXPECT_GE(child->columns(), 1);
    EXPECT_GE(child->rows(), 1);
}

TEST_F(TextChildTest, MaximisedStateIsRemembered) {
    child->sub_window()->showMaximized();
    QApplication::processEvents();
    EXPECT_TRUE(ctx.child_maximized);
    // Maximising writes the child's Show value under kKeyChild, and restoring writes 0.
    // ctx.child_maximized follows both changes.
    EXPECT_EQ(settings.read_dword(kKeyChild, "Show"), 0x01000000u);
    child->sub_window()->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(ctx.child_maximized);
    EXPECT_EQ(settings.read_dword(kKeyChild, "Show"), 0u);
}

TEST_F(TextChildTest, CloseAsksTheEngineWhichMayRefuse) {
    link.allow_close = false;
    child->sub_window()->close();
    QApplication::processEvents();
    // The link refused, so the sub-window is still there.
    EXPECT_EQ(frame->mdi_area()->subWindowList().size(), 1);
    ctx.input.busy = true;
    link.allow_close = true;
    // While busy the request is refused before the link is asked, so link.closed stays empty.
    EXPECT_FALSE(child->close_request()); // busy: refused without asking
    EXPECT_TRUE(link.closed.empty());
    ctx.input.busy = false;
    child->sub_window()->close();
    // Not busy and allowed: the link records one close and the sub-window leaves the MDI area.
    EXPECT_EQ(link.closed.size(), 1u);
    EXPECT_TRUE(frame->mdi_area()->subWindowList().isEmpty());
}

TEST_F(TextChildTest, PaintingDrawsTheRowsOfTheEngine) {
    const QImage image = child->viewport()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Some pixels of the first row differ from the background: "line 1" is drawn.
    const QColor base = child->palette().color(QPalette::Base);
    int ink = 0;
    // Scans the first six cells of row 0. More than ten pixels that differ from the Base colour
    // show that text was drawn there.
    for (int x = 0; x < 6 * child->cell_width(); ++x) {
        for (int y = 0; y < child->cell_height(); ++y) {
            if (image.pixelColor(x, y) != base) ++ink;
        }
    }
    EXPECT_GT(ink, 10);
}

} // namespace
} // namespace ko::frontend
