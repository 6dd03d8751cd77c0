// The windows on the real engine: a window opened by the engine gets its child, paints the
// engine's cells, and keys and menu choices reach the engine through the key reader.

#include "frontend/qt/engine_bridge.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/typing/line_edit.hpp"
#include "frontend/qt/frame_window.hpp"
#include "frontend/qt/mouse_translate.hpp"
#include "frontend/qt/qt_host.hpp"
#include "frontend/qt/qt_screen.hpp"
#include "frontend/qt/recent_files.hpp"
#include "frontend/qt/text_child.hpp"
#include "frontend/qt/window_mode.hpp"
#include "keys/key_file.hpp"
#include "keys/key_paths.hpp"
#include "keys/window_byte_reader.hpp"

namespace ko::frontend {
namespace {

// Writes `text` as item `number` of the list, counting from 1. An item that already exists is
// resized and a number past the end is inserted. The strlen bytes are copied without the
// terminator, and the item length is then set to match.
void set_line(storage::ItemList* list, int number, const char* text) {
    const auto n = static_cast<std::int32_t>(std::strlen(text));
    char* data = number <= storage::item_count(list) ? storage::resize_item(list, number, n)
                                                     : storage::insert_item(list, number, n);
    std::memcpy(data, text, static_cast<std::size_t>(n));
    storage::set_item_length(list, data, n);
}

// Runs the engine against a real frame window, kept in memory settings with its bridge.
class EngineBridgeTest : public ::testing::Test {
  protected:
    // The engine is reset first so that no window records from an earlier test remain. The screen
    // and host are built on the frame, so the frame must exist and be shown first. They are then
    // installed in the engine, together with the message hook that sends status text to the frame.
    void SetUp() override {
        engine::reset_engine();
        ctx.settings = &settings;
        ctx.link = &bridge;
        ctx.font = QFont(QStringLiteral("DejaVu Sans Mono"), 10);
        ++ctx.font_serial;
        frame = std::make_unique<FrameWindow>(ctx, false);
        frame->resize(900, 700);
        frame->show();
        screen = std::make_unique<QtScreen>(*frame);
        host = std::make_unique<QtHost>(ctx, frame.get());
        engine::engine().screen = screen.get();
        engine::engine().host = host.get();
        engine::install_message_hook(&engine::status_writer);
    }
    void TearDown() override {
        // The engine is reset before the frame is destroyed, so that it no longer holds the
        // children, screen and host that belong to the frame.
        engine::reset_engine();
        frame.reset();
    }
    // Opens a window of the engine holding `lines`.
    TextChild* open_text(std::initializer_list<const char*> lines) {
        // Each newly opened window comes back as record 1, the slot the current window takes.
        EXPECT_EQ(engine::open_window(storage::kFanOut, "/tmp/bridge.txt", true, false), 1);
        engine::EngineValues& v = engine::engine().values;
        int n = 1;
        for (const char* line : lines)
            set_line(v.list, n++, line);
        v.line_count = storage::item_count(v.list);
        // Lets the frame create the child for the new engine window before it is looked up through
        // the current record.
        QApplication::processEvents();
        return dynamic_cast<TextChild*>(engine::current_window_record().child);
    }
    // Reads the byte of each cell of `row`, at index row * columns + c, and drops trailing blanks.
    // For an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the result
    // is empty.
    std::string row_text(const ViewCells& view, int row) const {
        std::string s;
        for (int c = 0; c < view.columns; ++c) {
            s += static_cast<char>(
                view.cells[static_cast<std::size_t>(row * view.columns + c)].byte);
        }
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }

    MemorySettings settings;
    EngineBridge bridge;
    FrontendContext ctx;
    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<QtScreen> screen;
    std::unique_ptr<QtHost> host;
};

TEST_F(EngineBridgeTest, AnOpenedWindowGetsItsChildAndItsSize) {
    TextChild* child = open_text({"alpha"});
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(frame->mdi_area()->subWindowList().size(), 1);
    EXPECT_EQ(child->sub_window()->windowTitle(), QStringLiteral("/tmp/bridge.txt"));
    EXPECT_EQ(record_of(child), 1);
    EXPECT_EQ(engine::engine().values.rows, child->rows());
    // The engine's column count is one more than the child's.
    EXPECT_EQ(engine::engine().values.columns, child->columns() + 1);
    const auto recent = load_recent_files(settings);
    ASSERT_FALSE(recent.empty());
    // Opening a window also records its file as the newest entry of the recent list in the
    // settings.
    EXPECT_EQ(recent.front(), "/tmp/bridge.txt");
}

TEST_F(EngineBridgeTest, CellsComeFromTheEngineWithTheBlockMarked) {
    TextChild* child = open_text({"first line", "second", "third"});
    engine::EngineValues& v = engine::engine().values;
    v.block_begin = {2, 1, 0};
    v.block_end = {2, 3, 0};
    // Rendering four rows of a three-line text leaves the fourth row blank.
    const ViewCells view = bridge.render(child, 4, 20);
    ASSERT_EQ(view.rows, 4);
    EXPECT_EQ(row_text(view, 0), "first line");
    EXPECT_EQ(row_text(view, 1), "second");
    EXPECT_EQ(row_text(view, 3), "");
    EXPECT_TRUE(view.cells[20].block); // row 2, column 1
    EXPECT_FALSE(view.cells[0].block);
    EXPECT_EQ(view.line_count, 3);
    EXPECT_TRUE(view.has_text);
    // The render used its own row count, 4, without changing the engine's.
    EXPECT_EQ(v.rows, child->rows()); // the engine's own view is left as it was
}

TEST_F(EngineBridgeTest, ScrollingMovesTheViewAndKeepsTheCursorOnItsLine) {
    TextChild* child = open_text({"1"});
    engine::EngineValues& v = engine::engine().values;
    for (int n = 2; n <= 200; ++n)
        set_line(v.list, n, "line");
    v.line_count = storage::item_count(v.list);
    v.row = 3; // cursor on line 3
    bridge.scroll(child, engine::VIEW_LINE_DOWN);
    EXPECT_EQ(v.top, 1);
    EXPECT_EQ(v.top + v.row, 3);
    // With top 5 the row becomes 3 - 5 = -2: the cursor's line now lies above the view, but the
    // cursor stays on it.
    bridge.scroll_to(child, true, 5);
    EXPECT_EQ(v.top, 5);
    EXPECT_EQ(v.top + v.row, 3);
}

TEST_F(EngineBridgeTest, ClosingAChildRunsTheQuitStep) {
    TextChild* child = open_text({"x"});
    // Closing the sub-window must reach the engine as its quit step, so no engine window remains.
    child->sub_window()->close();
    QApplication::processEvents();
    EXPECT_EQ(engine::used_windows(), 0);
    EXPECT_TRUE(frame->mdi_area()->subWindowList().isEmpty());
}

TEST_F(EngineBridgeTest, ActivatingAnotherChildSwitchesTheEngine) {
    TextChild* first = open_text({"one"});
    TextChild* second = open_text({"two"});
    ASSERT_NE(first, second);
    // The window opened last is the current one.
    EXPECT_EQ(record_of(second), 1);
    frame->mdi_area()->setActiveSubWindow(first->sub_window());
    QApplication::processEvents();
    // Activating the other sub-window makes the engine switch, so its window becomes current.
    EXPECT_EQ(record_of(first), 1);
    // The inactive child is still painted from its own record, not from the current window.
    const ViewCells view = bridge.render(second, 2, 10); // painted from its record
    EXPECT_EQ(row_text(view, 0), "two");
}

TEST_F(EngineBridgeTest, ClosingTheCurrentWindowLeavesTheOtherWithItsOwnChild) {
    TextChild* first = open_text({"one"});
    TextChild* second = open_text({"two"});
    ASSERT_EQ(record_of(second), 1);
    engine::close_window(); // as the quit command does
    QApplication::processEvents();
    EXPECT_EQ(engine::used_windows(), 1);
    ASSERT_EQ(frame->mdi_area()->subWindowList().size(), 1);
    // The remaining sub-window is the first child, and the engine's record for it still points at
    // that same object.
    EXPECT_EQ(frame->mdi_area()->subWindowList().front()->widget(), first);
    EXPECT_EQ(engine::engine().windows[1].child, static_cast<engine::ChildWindow*>(first));
    EXPECT_EQ(row_text(bridge.render(first, 1, 10), 0), "one");
}

TEST_F(EngineBridgeTest, StatusLineGoesToTheStatusBar) {
    open_text({"abc"});
    // A message with text replaces the status bar text.
    engine::show_message("Saved");
    EXPECT_EQ(frame->message(), QStringLiteral("Saved"));
    // A null message gives back the status line, which starts with the cursor's line number.
    engine::show_message(nullptr);
    EXPECT_TRUE(frame->message().startsWith(QStringLiteral("Line: 1")));
}

TEST_F(EngineBridgeTest, BlockWrapIsCheckedWhileBlocksAreStreams) {
    open_text({"abc"});
    QAction* wrap = frame->action_for(engine::BLOCK_W);
    ASSERT_NE(wrap, nullptr);
    // block_kind 0 is a stream block, which the menu shows as block wrap checked.
    engine::engine().options.block_kind = 0; // a stream block: block wrap on
    frame->update_check_marks();
    EXPECT_TRUE(wrap->isChecked());
    // Running the command flips block_kind from 0 to 1 and reports the new state.
    engine::execute_command(engine::BLOCK_W, 0, nullptr, nullptr);
    EXPECT_EQ(engine::engine().options.block_kind, 1); // a column block
    EXPECT_EQ(frame->message(), QStringLiteral("Blockwrap is off"));
    frame->update_check_marks();
    EXPECT_FALSE(wrap->isChecked());
}

// Every toggle of the text menu, run as a command, turns its check mark over: the window
// knows the marks only from the command table's rows.
TEST_F(EngineBridgeTest, EveryToggleTurnsItsCheckMarkOver) {
    open_text({"abc"});
    int toggles = 0;
    // Rows with no `checked` function have no check mark and are skipped.
    for (const engine::CommandRow& row : engine::command_rows()) {
        if (!row.checked) continue;
        SCOPED_TRACE(row.name);
        QAction* mark = frame->action_for(row.code);
        ASSERT_NE(mark, nullptr);
        ASSERT_TRUE(mark->isCheckable());
        frame->update_check_marks();
        const bool before = mark->isChecked();
        EXPECT_EQ(before, row.checked());
        // The mark is read back from the row after each command, so a toggle whose row does not
        // follow the option shows up here.
        engine::execute_command(row.code, 0, nullptr, nullptr);
        frame->update_check_marks();
        EXPECT_NE(mark->isChecked(), before);
        ++toggles;
    }
    // Adding or removing a checkable command in the table changes this count.
    EXPECT_EQ(toggles, 14);
}

// After a replace-all, the dialog opens again with the search text in "Find what" and the
// replacement in "Replace by".
TEST_F(EngineBridgeTest, ReplaceDialogOpensAgainWithTheSearchTextFirst) {
    open_text({"foo boo"});
    QString shown_search;
    QString shown_replacement;
    // The timer fires inside the dialog's own event loop, which execute_command starts below, so
    // the modal dialog exists by then. The combo boxes and buttons are found by their object
    // names.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* search = dialog->findChild<QComboBox*>(QStringLiteral("1004"));
        auto* replacement = dialog->findChild<QComboBox*>(QStringLiteral("1005"));
        ASSERT_TRUE(search && replacement);
        QTest::keyClicks(search->lineEdit(), QStringLiteral("o"));
        QTest::keyClicks(replacement->lineEdit(), QStringLiteral("0"));
        dialog->findChild<QAbstractButton*>(QStringLiteral("1014"))->click(); // Replace All
        QTest::keyClick(replacement->lineEdit(), Qt::Key_Return);
    });
    engine::execute_command(engine::REPLSTR, 0, nullptr, nullptr);
    std::int32_t length = 0;
    const char* line = storage::get_item(engine::engine().values.list, 1, &length);
    // Replace All changes every "o" of the line, not only the first.
    EXPECT_EQ(std::string(line, static_cast<std::size_t>(length)), "f00 b00");
    // The second run opens the dialog again, reads what it shows and closes it through the button
    // named "2".
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        shown_search = dialog->findChild<QComboBox*>(QStringLiteral("1004"))->currentText();
        shown_replacement = dialog->findChild<QComboBox*>(QStringLiteral("1005"))->currentText();
        dialog->findChild<QAbstractButton*>(QStringLiteral("2"))->click();
    });
    engine::execute_command(engine::REPLSTR, 0, nullptr, nullptr);
    EXPECT_EQ(shown_search, QStringLiteral("o"));
    EXPECT_EQ(shown_replacement, QStringLiteral("0"));
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        shown_search = dialog->findChild<QComboBox*>(QStringLiteral("1004"))->currentText();
        dialog->findChild<QAbstractButton*>(QStringLiteral("2"))->click();
    });
    // The find dialog must also start with the search text last used for replacing.
    engine::execute_command(engine::FINDSTR, 0, nullptr, nullptr);
    EXPECT_EQ(shown_search, QStringLiteral("o"));
}

TEST_F(EngineBridgeTest, FileNamesShowAsUtf8AndTextBytesAsAnsi) {
    const std::string name = "/tmp/\xC3\xA9t\xC3\xA9.txt"; // "/tmp/été.txt" in UTF-8
    ASSERT_EQ(engine::open_window(storage::kFanOut, name.c_str(), true, false), 1);
    QApplication::processEvents();
    auto* child = dynamic_cast<TextChild*>(engine::current_window_record().child);
    ASSERT_NE(child, nullptr);
    // The file name's bytes are decoded as UTF-8 for the title.
    EXPECT_EQ(child->sub_window()->windowTitle(), QString::fromUtf8("/tmp/\u00e9t\u00e9.txt"));
    struct Case {
        std::string bytes;
        QString shown;
    };
    // The name inside a message is shown as UTF-8, while lone text bytes are shown as
    // Windows-1252, so 0xE9 is é and 0x80 is €. A valid UTF-8 quote is shown as its characters.
    const Case cases[] = {
        {"Reading file \"" + name + "\"",
         QString::fromUtf8("Reading file \"/tmp/\u00e9t\u00e9.txt\"")},
        {"Not found: caf\xE9 \x80", QString::fromUtf8("Not found: caf\u00e9 \u20ac")}, // text bytes
        // A quote of a UTF-8 text shows its characters.
        {"\"\xCE\xB1\xE6\x97\xA5\" not found", QString::fromUtf8("\"\u03b1\u65e5\" not found")},
    };
    for (const Case& c : cases) {
        engine::show_message(c.bytes.c_str());
        EXPECT_EQ(frame->message(), c.shown);
        // The screen keeps the message as the engine's bytes, whatever the frame shows.
        EXPECT_EQ(screen->message_line(), c.bytes); // read back as it was written
    }
}

TEST_F(EngineBridgeTest, AFileReadIntoAWindowGoesFirstInTheRecentList) {
    open_text({"x"});
    // The process id in the name keeps runs from sharing the file.
    const std::string name = "/tmp/ko_bridge_recent_" + std::to_string(::getpid()) + ".txt";
    if (FILE* f = std::fopen(name.c_str(), "w")) {
        std::fputs("read\n", f);
        std::fclose(f);
    }
    remember_recent_file(settings, "/tmp/older");
    // 0 means the read succeeded.
    EXPECT_EQ(engine::read_file_into_window(name), 0);
    std::remove(name.c_str());
    const auto recent = load_recent_files(settings);
    ASSERT_GE(recent.size(), 2u);
    // A file read into a window goes to the front of the recent list, ahead of the entry
    // remembered just before.
    EXPECT_EQ(recent[0], name);
    EXPECT_EQ(recent[1], "/tmp/older");
}

// A file with MS-DOS line ends in UTF-8: the status bar says so, and each accent is one
// cell of the window.
TEST_F(EngineBridgeTest, StatusBarNamesTheDetectedFileForm) {
    TextChild* child = open_text({"x"});
    ASSERT_NE(child, nullptr);
    const std::string name = "/tmp/ko_bridge_form_" + std::to_string(::getpid()) + ".txt";
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fputs("\xC3\xA9t\xC3\xA9\r\nnext\r\n", f);
        std::fclose(f);
    }
    // The detection settings are set on the engine's file commands for this one read.
    // reset_file_commands then puts them back so later tests start from their defaults.
    files::ReadWriteSettings& s = engine::file_commands().settings;
    s.eol_string = "\n";
    s.detect_line_ends = true;
    s.detect_utf8 = true;
    EXPECT_EQ(engine::read_file_into_window(name), 0);
    std::remove(name.c_str());
    engine::reset_file_commands();
    // A null message rebuilds the status line, which must name both the line ends and the form
    // that were detected.
    engine::show_message(nullptr);
    EXPECT_TRUE(frame->message().contains(QStringLiteral(" DOS UTF-8")))
        << frame->message().toStdString();
    // The accents come back as one byte each, so each fills one cell.
    EXPECT_EQ(row_text(bridge.render(child, 2, 10), 0), "\xE9t\xE9");
}

TEST_F(EngineBridgeTest, KeysAndMenuChoicesReachTheEngineThroughTheKeyReader) {
    // The key and terminal tables come from the data directory, so without it the test cannot run.
    const char* data = std::getenv("KO_TEST_DATA");
    if (!data) GTEST_SKIP() << "KO_TEST_DATA not set";
    keys::KeyTables tables;
    keys::KeyLoadSettings load;
    load.key_directory = std::string(data) + "/";
    load.terminal_name = keys::terminal_name(true);
    ASSERT_EQ(keys::load_terminal_table(tables, load), 0);
    ASSERT_EQ(keys::load_key_files(tables, load), 0);
    keys::CommandTable table;
    ASSERT_EQ(keys::build_text_command_table(table, true, 0), 0);
    // Keys typed into the window are queued on ctx.input.keys, and the key reader reads them from
    // that queue.
    keys::WindowKeySource key_source(ctx.input.keys);
    keys::KeyReader reader;
    reader.source = &key_source;
    reader.tables = &tables;
    WindowPort port(ctx);
    keys::KeyCommandSource source(reader, table, port);

    TextChild* child = open_text({"abc"});
    child->setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(child, &up);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(child, &x);
    frame->action_for(engine::BLOCK_B)->trigger();

    engine::SourceCommand command;
    // The menu choice, triggered last, is delivered before the two keys sent earlier.
    ASSERT_TRUE(source.next_command(command));
    EXPECT_EQ(command.code, engine::BLOCK_B); // a menu choice comes first
    ASSERT_TRUE(source.next_command(command));
    EXPECT_EQ(command.code, engine::UP);
    ASSERT_TRUE(source.next_command(command));
    // A typed character comes as command code 0 with the character itself.
    EXPECT_EQ(command.code, 0);
    EXPECT_EQ(command.character, 'x');

    // Mouse events are carried out by the window side; the loop goes on to the next key.
    ctx.input.mouse.push_back(MouseEvent{MouseKind::double_click, 1, 16, 0});
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(child, &end);
    // next_command carries out the queued double click itself and returns the following key, End.
    ASSERT_TRUE(source.next_command(command));
    EXPECT_EQ(command.code, engine::LEND);
    EXPECT_EQ(ctx.input.last_mouse.x_units, 16);
    // The double click at 16 units lands on column 3, inside "abc", so the word's block begins at
    // column 1.
    EXPECT_EQ(engine::engine().values.block_begin.column, 1); // the word "abc"

    // The font dialog is the windows' own; the engine never sees the command.
    bool font_dialog = false;
    // The window side handles FORMAT_F itself and returns true, so it is taken off the queue and
    // the next key, Down, is returned instead.
    port.local_command = [&](int code) {
        if (code != engine::FORMAT_F) return false;
        font_dialog = true;
        return true;
    };
    keys::post_menu_command(ctx.input.keys, engine::FORMAT_F);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(child, &down);
    ASSERT_TRUE(source.next_command(command));
    EXPECT_TRUE(font_dialog);
    EXPECT_EQ(command.code, engine::DOWN);

    // Setting stop makes next_command report false, which ends the command loop.
    ctx.input.stop = true;
    EXPECT_FALSE(source.next_command(command)); // the frame closed
}

TEST_F(EngineBridgeTest, ClickMovesTheCursorAndDragMarksTheBlock) {
    open_text({"hello world", "second line", "third"});
    const engine::EngineValues& v = engine::engine().values;
    MouseEvent press{MouseKind::click, 1, 1 * 8, 0};
    press.press = true;
    apply_mouse_event(press);
    EXPECT_EQ(engine::cursor_line(), 1);
    EXPECT_EQ(engine::cursor_column(), 2);
    EXPECT_EQ(v.block_begin.line, 0);

    MouseEvent drag{MouseKind::click, 1, 3 * 8, 2 * 8};
    drag.dragging = true;
    apply_mouse_event(drag);
    EXPECT_EQ(engine::cursor_line(), 3);
    EXPECT_EQ(engine::cursor_column(), 4);
    EXPECT_EQ(v.block_begin, (storage::Position{1, 2, 0}));
    EXPECT_EQ(v.block_end, (storage::Position{3, 3, 0}));

    // A new press without Shift unmarks; with Shift it extends from the anchor.
    apply_mouse_event(press);
    EXPECT_EQ(v.block_begin.line, 0);
    MouseEvent shift_click{MouseKind::click, 1, 0, 1 * 8};
    shift_click.press = true;
    shift_click.shift = true;
    apply_mouse_event(shift_click);
    EXPECT_EQ(v.block_begin, (storage::Position{1, 2, 0}));
    EXPECT_EQ(v.block_end, (storage::Position{1, -1, 0})); // to the end of line 1

    // At x 56 the click is on column 8 of "hello world", so the word "world" is marked from its
    // first column, 7, to 11.
    MouseEvent dbl{MouseKind::double_click, 1, 7 * 8, 0};
    apply_mouse_event(dbl);
    EXPECT_EQ(v.block_begin, (storage::Position{1, 7, 0}));
    EXPECT_EQ(v.block_end, (storage::Position{1, 11, 0}));
}

// A queued mouse event is turned into an action on the view's cells. The row is y / 8 + 1 - top
// and the column is x / 8 + 1 - left. A step of 8 units during autoscroll moves one more cell, and
// an event that is not a press is a drag.
TEST(MouseActionOf, QueuedEventsBecomeCellsOfTheView) {
    struct Case {
        const char* name;
        MouseEvent event;
        int top, left;
        engine::MouseActionKind kind;
        int row, column;
        bool shift;
    };
    const auto event = [](MouseKind kind, int x_units, int y_units, bool press, bool shift,
                          int step_x, int step_y) {
        MouseEvent e{kind, 1, x_units, y_units};
        e.press = press;
        e.shift = shift;
        e.dragging = !press;
        e.step_x = step_x;
        e.step_y = step_y;
        return e;
    };
    using K = engine::MouseActionKind;
    const Case cases[] = {
        {"PressAtTheTopLeft", event(MouseKind::click, 0, 0, true, false, 0, 0), 0, 0, K::click, 1,
         1, false},
        {"PressInAScrolledView", event(MouseKind::click, 12 * 8, 40 * 8, true, false, 0, 0), 35, 10,
         K::click, 6, 3, false},
        {"ShiftPress", event(MouseKind::click, 8, 8, true, true, 0, 0), 0, 0, K::click, 2, 2, true},
        {"MoveIsADrag", event(MouseKind::click, 3 * 8, 2 * 8, false, false, 0, 0), 0, 0, K::drag, 3,
         4, false},
        {"AutoscrollBelowAndLeft", event(MouseKind::click, 5 * 8, 20 * 8, false, false, -8, 8), 0,
         5, K::drag, 22, 0, false},
        {"AutoscrollAbove", event(MouseKind::click, 0, 30 * 8, false, false, 0, -8), 30, 0, K::drag,
         0, 1, false},
        {"DoubleClick", event(MouseKind::double_click, 7 * 8, 0, false, false, 0, 0), 0, 0,
         K::double_click, 1, 8, false},
        {"ShiftDoubleClick", event(MouseKind::double_click, 7 * 8, 0, false, true, 0, 0), 0, 0,
         K::double_click, 1, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::MouseAction action = mouse_action_of(c.event, c.top, c.left);
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(action.row, c.row);
        EXPECT_EQ(action.column, c.column);
        EXPECT_EQ(action.shift, c.shift);
        // None of these events scrolls by wheel.
        EXPECT_EQ(action.wheel_rows, 0);
        EXPECT_EQ(action.wheel_columns, 0);
    }
}

} // namespace
} // namespace ko::frontend

namespace ko::frontend {
namespace {

// The text of line `line` of the current window.
std::string line_text(int line) {
    // Copies the line so the result outlives the engine's view of it.
    return std::string(engine::line_view(line));
}

// A UTF-8 text's clusters reach the window as cells of Unicode text, a wide character as a
// cell of width 2 and the one behind it.
TEST_F(EngineBridgeTest, CellsOfAUtf8TextCarryTheirClusters) {
    TextChild* child = open_text({"a\xCE\xB1\xE6\x97\xA5"
                                  "e\xCC\x81\xF0\x9F\x98\x80z"});
    // Marks the current record as a UTF-8 text so that render splits the line into clusters.
    engine::current_window_record().utf8_text = 1;
    const ViewCells view = bridge.render(child, 1, 10);
    struct Expected {
        const char* text;
        int width;
    };
    // An ASCII byte has an empty cluster and keeps its byte. A combining sequence shares one cell.
    // A wide character is followed by a width-0 cell whose text is not checked.
    const Expected expected[] = {{"", 1}, {"\xCE\xB1", 1},  {"\xE6\x97\xA5", 2},
                                 {"", 0}, {"e\xCC\x81", 1}, {"\xF0\x9F\x98\x80", 2},
                                 {"", 0}, {"", 1}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view.cells[i].width, expected[i].width);
        if (expected[i].width != 0) {
            EXPECT_EQ(std::string(view.cells[i].text, view.cells[i].length), expected[i].text);
        }
    }
    EXPECT_EQ(view.cells[0].byte, 'a');
    EXPECT_EQ(view.cells[7].byte, 'z');
}

// Typed and committed characters of every plane reach a UTF-8 text through the key reader,
// each whole; the clipboard takes the text back as it is and gives it again.
TEST_F(EngineBridgeTest, UnicodeKeysAndTheClipboardKeepEveryCharacter) {
    const char* data = std::getenv("KO_TEST_DATA");
    if (!data) GTEST_SKIP() << "KO_TEST_DATA not set";
    keys::KeyTables tables;
    keys::KeyLoadSettings load;
    load.key_directory = std::string(data) + "/";
    load.terminal_name = keys::terminal_name(true);
    ASSERT_EQ(keys::load_terminal_table(tables, load), 0);
    ASSERT_EQ(keys::load_key_files(tables, load), 0);
    keys::CommandTable table;
    ASSERT_EQ(keys::build_text_command_table(table, true, 0), 0);
    keys::WindowKeySource key_source(ctx.input.keys);
    keys::KeyReader reader;
    reader.source = &key_source;
    reader.tables = &tables;
    WindowPort port(ctx);
    keys::KeyCommandSource source(reader, table, port);
    // Carries out every queued command until the queue is empty or the source ends.
    const auto run_queued = [&] {
        engine::SourceCommand command;
        while (!ctx.input.keys.events.empty() && source.next_command(command))
            engine::execute_command(command.code, command.character, nullptr, nullptr);
    };

    TextChild* child = open_text({""});
    engine::current_window_record().utf8_text = 1;
    child->setFocus();
    QKeyEvent alpha(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u03b1"));
    QApplication::sendEvent(child, &alpha);
    QInputMethodEvent commit;
    // One commit can bring several characters, including one outside the Basic Multilingual Plane.
    commit.setCommitString(QString::fromUtf16(u"\u65e5\U0001F600\u00e9"));
    QApplication::sendEvent(child, &commit);
    run_queued();
    EXPECT_EQ(line_text(1), "\xCE\xB1\xE6\x97\xA5\xF0\x9F\x98\x80\xC3\xA9");
    // The line holds 2 + 3 + 4 + 2 = 11 bytes and the cursor stands behind them, so the column
    // counts bytes and is 12.
    EXPECT_EQ(engine::cursor_column(), 12);

    // Copied as UTF-8 (the whole line, with its line end); a paste over the block comes in
    // whole.
    engine::execute_command(engine::BLOCK_ALL, 0, nullptr, nullptr);
    engine::execute_command(engine::COPYCLIP, 0, nullptr, nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf16(u"\u03b1\u65e5\U0001F600\u00e9\r\n"));
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"\u03b2\U0001F600"));
    // The paste replaces the marked line, line end included, with the clipboard's two characters.
    engine::execute_command(engine::PASTECLIP, 0, nullptr, nullptr);
    EXPECT_EQ(line_text(1), "\xCE\xB2\xF0\x9F\x98\x80");
}

// An 8-bit text takes no paste it cannot hold: the message says how many characters and
// how to convert, and the text stays as it was.
TEST_F(EngineBridgeTest, APasteAnEightBitTextCannotHoldIsRefused) {
    open_text({"x"});
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"\u20ac \u03b1\u03b2\u03b3 \u00e9"));
    // α, β and γ have no Windows-1252 byte, so the whole paste is refused.
    engine::execute_command(engine::PASTECLIP, 0, nullptr, nullptr);
    EXPECT_EQ(line_text(1), "x");
    EXPECT_EQ(frame->message(),
              QStringLiteral("3 characters have no byte in this Windows-1252 text: F5 8 turns it "
                             "to UTF-8"));
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"\u20ac \u00e9"));
    engine::execute_command(engine::PASTECLIP, 0, nullptr, nullptr);
    // € and é map to bytes 0x80 and 0xE9 and are inserted in front of the cursor, ahead of "x".
    EXPECT_EQ(line_text(1), "\x80 \xE9x");
}

} // namespace
} // namespace ko::frontend
