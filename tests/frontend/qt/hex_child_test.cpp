// The hex window on the real hex editor: the editor's loop runs on a file and takes its
// commands from the windows' input, while each step of a test acts on the window as a user
// would (keys, the wheel, the scroll bars, the close button) once the loop waits again.

#include "frontend/qt/hex_child.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/run_loop.hpp"
#include "engine/core/window_table.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/screen/message_line.hpp"
#include "frontend/qt/engine_bridge.hpp"
#include "frontend/qt/frame_window.hpp"
#include "frontend/qt/menu_layout.hpp"
#include "frontend/qt/qt_host.hpp"
#include "frontend/qt/qt_screen.hpp"
#include "frontend/qt/text_child.hpp"
#include "frontend/qt/window_mode.hpp"
#include "hex/hex_editor.hpp"
#include "hex/hex_view.hpp"
#include "keys/key_command_source.hpp"
#include "keys/key_file.hpp"
#include "keys/key_paths.hpp"
#include "keys/window_byte_reader.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"

namespace ko::frontend {
namespace {

using ::ko::testing::read_file;

// Questions are answered from a list (Escape when it runs out) and remembered.
class AnsweringHost : public QtHost {
  public:
    using QtHost::QtHost;
    int ask_yes_no(const std::string& question, bool, int, bool*) override {
        questions.push_back(question);
        if (answers.empty()) return engine::kAnswerEscape;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ask_file(const std::string&, std::string& answer, int, storage::ItemList*) override {
        answer = file_answer;
    }
    std::deque<int> answers;
    std::vector<std::string> questions;
    std::string file_answer; // the name the file prompt gives
};

// The windows' input with the test's steps in place of the user: whenever the engine waits
// and nothing is queued, the next step runs; when none is left, the input ends.
class StepPort final : public keys::InputPort {
  public:
    explicit StepPort(FrontendContext& ctx) : m_ctx(ctx), m_inner(ctx) {}
    bool wait_for_input() override {
        while (!m_ctx.input.has_input()) {
            QApplication::processEvents();
            // After a failed assertion the later steps would act on what is not there.
            if (steps.empty() || ::testing::Test::HasFatalFailure()) return false;
            const std::function<void()> step = std::move(steps.front());
            steps.pop_front();
            step();
            QApplication::processEvents();
        }
        return !m_ctx.input.stop;
    }
    bool stopped() const override { return m_ctx.input.stop; }
    bool take_menu_command(engine::SourceCommand& command) override {
        return m_inner.take_menu_command(command);
    }
    bool take_mouse_action(engine::MouseAction& action) override {
        return m_inner.take_mouse_action(action);
    }
    std::deque<std::function<void()>> steps;

  private:
    FrontendContext& m_ctx;
    WindowPort m_inner;
};

bool wait_hook(void* port) {
    return static_cast<StepPort*>(port)->wait_for_input();
}

class HexChildTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::reset_engine();
        engine::engine().options.edit_allowed = 1;
        ctx.settings = &settings;
        ctx.link = &bridge;
        ctx.font = QFont(QStringLiteral("DejaVu Sans Mono"), 10);
        ++ctx.font_serial;
        frame = std::make_unique<FrameWindow>(ctx, false);
        frame->resize(1000, 700);
        frame->show();
        screen = std::make_unique<QtScreen>(*frame);
        host = std::make_unique<AnsweringHost>(ctx, frame.get());
        engine::engine().screen = screen.get();
        engine::engine().host = host.get();
        engine::install_message_hook(&engine::status_writer);

        const char* data = std::getenv("KO_TEST_DATA");
        ASSERT_NE(data, nullptr);
        keys::KeyLoadSettings load;
        load.key_directory = std::string(data) + "/";
        load.terminal_name = keys::terminal_name(true);
        load.base_name = "ya";
        ASSERT_EQ(keys::load_terminal_table(tables, load), 0);
        ASSERT_EQ(keys::load_key_files(tables, load), 0);
        ASSERT_EQ(keys::build_text_command_table(table, true, 0), 0);
        reader.tables = &tables;
        reader.source = &key_source;
        ctx.input.keys.wait_for_event = &wait_hook;
        ctx.input.keys.wait_context = &port;
    }
    void TearDown() override {
        engine::engine().screen = nullptr;
        engine::engine().host = nullptr;
        engine::reset_engine();
        screen.reset();
        frame.reset();
    }

    // Runs the hex editor on `path` until the steps are done or it ends by itself.
    void run_hex(const std::string& path) {
        keys::KeyCommandSource source(reader, table, port);
        const platform::Outcome ran = engine::run_hex_file(source, path);
        EXPECT_FALSE(ran.failed()) << ran.message;
    }
    void step(std::function<void()> action) { port.steps.push_back(std::move(action)); }

    HexChild* child() const { return frame->hex_child(); }
    void type(Qt::Key key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(child(), &press);
    }
    // The child's viewport as it paints now.
    QImage picture() const {
        child()->viewport()->repaint();
        return child()->viewport()->grab().toImage();
    }
    // The pixel rectangle of a layout cell as the window shows it.
    QRect cell(int layout_column, int line) const {
        const int w = child()->cell_width();
        const int h = child()->cell_height();
        return {(layout_column - child()->offset()) * w, line * h, w, h};
    }
    // Makes the window exactly `columns` cells wide.
    void set_columns(int columns) {
        QMdiSubWindow* sub = child()->sub_window();
        if (sub->isMaximized()) sub->showNormal();
        const int want = columns * child()->cell_width() + child()->cell_width() / 2;
        sub->resize(sub->width() + want - child()->viewport()->width(), 500);
        QApplication::processEvents();
    }
    static std::uint64_t part() { return engine::active_hex_editor()->part_index; }
    static int cursor_byte() {
        const hex::HexEditor* h = engine::active_hex_editor();
        return h->row * 16 + h->col;
    }

    ko::testing::TempDir dir;
    MemorySettings settings;
    EngineBridge bridge;
    FrontendContext ctx;
    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<QtScreen> screen;
    std::unique_ptr<AnsweringHost> host;
    keys::KeyTables tables;
    keys::CommandTable table;
    keys::KeyReader reader;
    keys::WindowKeySource key_source{ctx.input.keys};
    StepPort port{ctx};
};

int pixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && test(image.pixelColor(x, y))) ++n;
    return n;
}
bool dark(QColor c) {
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}
bool red(QColor c) {
    return c.red() > 150 && c.green() < 100 && c.blue() < 100;
}

TEST_F(HexChildTest, PaintsTheViewOfASmallFileWithChangedBytesInRedAndBothRules) {
    const std::string path = dir.write("small.bin", "ABCD");
    bool seen = false;
    step([&] {
        ASSERT_NE(child(), nullptr);
        seen = true;
        QMdiSubWindow* sub = child()->sub_window();
        EXPECT_EQ(sub->objectName(), QStringLiteral("ko HEX Child"));
        EXPECT_EQ(sub->windowTitle(), QString::fromStdString(path));
        EXPECT_EQ(child()->viewport()->cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(frame->hex_menu_shown());
        const QImage shot = picture();
        const int d1 = hex::hex_digit_column(1, 1);
        // Byte 1 ("42") has ink; byte 9, past the four bytes of the file, none.
        EXPECT_GT(pixels(shot, cell(d1, 2), dark), 0);
        EXPECT_EQ(pixels(shot, cell(hex::hex_digit_column(9, 1), 2), dark), 0);
        // The shadow cursor on byte 0 in the ASCII field: swapped colours, mostly dark.
        const QRect ascii0 = cell(hex::kAsciiColumn, 2);
        EXPECT_GT(pixels(shot, ascii0, dark), ascii0.width() * ascii0.height() / 2);
        // The rules: across line 1 half-way down, and down column 63.5 through the rows.
        const int w = child()->cell_width(), h = child()->cell_height();
        EXPECT_GT(pixels(shot, QRect(30 * w, h + h / 2 - 1, w, 3), dark), w / 2);
        EXPECT_GT(pixels(shot, QRect(63 * w + w / 2 - 1, 10 * h, 3, h), dark), h / 2);
        EXPECT_EQ(pixels(shot, QRect(30 * w, 10 * h, w, h), dark), 0); // an empty cell
        type(Qt::Key_6, QStringLiteral("6"));
        type(Qt::Key_1, QStringLiteral("1"));
    });
    step([&] {
        const QImage shot = picture();
        // Byte 0 is now 61, drawn red; the caret went on to the high digit of byte 1.
        const int d0 = hex::hex_digit_column(0, 1);
        EXPECT_GT(pixels(shot, cell(d0, 2), red), 0);
        EXPECT_EQ(pixels(shot, cell(hex::hex_digit_column(1, 1), 2), red), 0);
        EXPECT_EQ(child()->caret_column(), hex::hex_digit_column(1, 1));
        EXPECT_EQ(child()->caret_line(), 2);
        const QRect caret = child()->caret_rectangle();
        EXPECT_GE(caret.height(), 1);
        EXPECT_EQ(caret.bottom() + 1, 3 * child()->cell_height()); // bottom of line 2
        EXPECT_EQ(caret.left(), hex::hex_digit_column(1, 1) * child()->cell_width());
        EXPECT_EQ(read_file(path), "ABCD"); // nothing saved yet
        // Saved through the hex editor's key table: Ctrl+S.
        QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
        QApplication::sendEvent(child(), &save);
    });
    step([&] { EXPECT_EQ(read_file(path), "aBCD"); });
    run_hex(path);
    EXPECT_TRUE(seen);
    EXPECT_EQ(child(), nullptr); // the window went with the hex editor
    EXPECT_FALSE(frame->hex_menu_shown());
}

TEST_F(HexChildTest, NarrowWindowScrollsWithinTheLayoutAndWideningPullsTheOffsetBack) {
    const std::string path = dir.write("narrow.bin", "ABCD");
    step([&] {
        set_columns(30);
        ASSERT_EQ(child()->columns(), 30);
        QScrollBar* bar = child()->horizontalScrollBar();
        EXPECT_EQ(bar->maximum(), 50);
        EXPECT_EQ(bar->pageStep(), 30);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        EXPECT_EQ(child()->offset(), 50); // columns 50 … 79 are shown
        // The ASCII field's first cell (column 64, the shadow cursor) is at window cell 14.
        const QImage shot = picture();
        const int w = child()->cell_width(), h = child()->cell_height();
        EXPECT_GT(pixels(shot, QRect(14 * w, 2 * h, w, h), dark), w * h / 2);
        // The caret of byte 0's high digit (column 16) lies left of the window now.
        EXPECT_LT(child()->caret_rectangle().left(), 0);
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(child()->offset(), 49);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        set_columns(60);
        EXPECT_EQ(child()->columns(), 60);
        EXPECT_EQ(child()->offset(), 20);
        EXPECT_EQ(child()->horizontalScrollBar()->maximum(), 20);
        set_columns(90);
        EXPECT_EQ(child()->offset(), 0);
    });
    run_hex(path);
}

TEST_F(HexChildTest, WheelNotchMovesThreePartsAndTheScrollBarPagesByOne) {
    const std::string path = dir.write("parts.bin", std::string(20 * 256, 'x'));
    step([&] {
        QScrollBar* v = child()->verticalScrollBar();
        EXPECT_EQ(v->minimum(), 0);
        EXPECT_EQ(v->maximum(), 20); // 5120 bytes and the place to append: parts 0 … 20
        EXPECT_EQ(v->pageStep(), 1);
        QWheelEvent down(QPointF(50, 50), child()->viewport()->mapToGlobal(QPointF(50, 50)),
                         QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                         false);
        QApplication::sendEvent(child()->viewport(), &down);
    });
    step([&] {
        EXPECT_EQ(part(), 3u); // three NPAGE commands, 768 bytes
        EXPECT_EQ(child()->verticalScrollBar()->value(), 3);
        child()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    });
    step([&] {
        EXPECT_EQ(part(), 2u);
        child()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    });
    step([&] {
        EXPECT_EQ(part(), 20u);
        child()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    });
    step([&] {
        EXPECT_EQ(part(), 0u);
        // A window of two rows: a notch of three lines counts as one part.
        QMdiSubWindow* sub = child()->sub_window();
        sub->showNormal();
        sub->resize(sub->width(),
                    sub->height() - child()->viewport()->height() + 2 * child()->cell_height() + 2);
        QApplication::processEvents();
        ASSERT_EQ(child()->rows(), 2);
        child()->wheel_by(-120);
    });
    step([&] {
        EXPECT_EQ(part(), 1u);
        child()->wheel_by(120);
    });
    step([&] { EXPECT_EQ(part(), 0u); });
    run_hex(path);
}

TEST_F(HexChildTest, HexMenuOffersWhatTheHexEditorTakesAndChecksTheGroupSize) {
    const std::string path = dir.write("menu.bin", std::string(40, 'q'));
    step([&] {
        ASSERT_TRUE(frame->hex_menu_shown());
        frame->update_menu_states();
        for (const int id :
             {int{engine::FILE_S}, int{engine::BLOCK_B}, 68, 71, int{engine::MISC_B}})
            EXPECT_TRUE(frame->action_for(id)->isEnabled()) << id;
        EXPECT_TRUE(frame->action_for(68)->isChecked());
        frame->run_command(70); // Format > Group by Double word
    });
    step([&] {
        EXPECT_EQ(engine::active_hex_editor()->group_size, 4);
        EXPECT_TRUE(frame->action_for(70)->isChecked());
        EXPECT_FALSE(frame->action_for(68)->isChecked());
        // The caret follows the wider displacement field of the new grouping.
        EXPECT_EQ(child()->caret_column(), hex::hex_digit_column(0, 4));
    });
    run_hex(path);
}

// The Format menu's Data inspector shows the values of the bytes at the cursor: beside the
// bytes in a window of 120 columns, below them in one of 80.
TEST_F(HexChildTest, DataInspectorStandsBesideTheBytesOrBelowThem) {
    const std::string path = dir.write("inspect.bin", "ABCDEFGH");
    step([&] {
        ASSERT_TRUE(frame->hex_menu_shown());
        frame->update_menu_states();
        EXPECT_TRUE(frame->action_for(engine::HEX_INSPECTOR)->isEnabled());
        set_columns(120);
        EXPECT_EQ(
            pixels(picture(), cell(hex::kInspectorBesideWidth - hex::kInspectorWidth, 0), dark), 0);
        frame->run_command(engine::HEX_INSPECTOR);
    });
    step([&] {
        ASSERT_TRUE(engine::active_hex_editor()->inspector.shown);
        const int panel = hex::kInspectorBesideWidth - hex::kInspectorWidth;
        const QImage beside = picture();
        EXPECT_GT(pixels(beside, cell(panel, 0), dark), 0); // the title's "I"
        EXPECT_GT(pixels(beside, cell(panel, 2), dark), 0); // "uint8"
        EXPECT_EQ(pixels(beside, cell(0, hex::kHexViewLines), dark), 0);
        set_columns(80);
        const QImage below = picture();
        EXPECT_GT(pixels(below, cell(0, hex::kHexViewLines), dark), 0);
        // The vertical rule ends with the bytes' rows.
        const int w = child()->cell_width(), h = child()->cell_height();
        EXPECT_EQ(
            pixels(below, QRect(63 * w + w / 2 - 1, (hex::kHexViewLines + 1) * h, 3, h), dark), 0);
        frame->run_command(engine::HEX_INSPECTOR);
    });
    step([&] {
        EXPECT_FALSE(engine::active_hex_editor()->inspector.shown);
        EXPECT_EQ(pixels(picture(), cell(0, hex::kHexViewLines), dark), 0);
    });
    run_hex(path);
}

// The Format menu's Compare with file shows the second file's bytes below the view in a window
// of 80 columns, the byte that differs drawn dark cyan in both; the command again closes it.
TEST_F(HexChildTest, CompareShowsTheSecondFileBelowWithTheDifferingByteInCyan) {
    const std::string path = dir.write("first.bin", "ABCDEFGH");
    host->file_answer = dir.write("second.bin", "ABXDEFGH");
    const auto cyan = [](QColor c) { return c.red() < 60 && c.green() > 90 && c.blue() > 90; };
    const int differing = hex::hex_digit_column(2, 1);
    const int same = hex::hex_digit_column(1, 1);
    const int below = hex::kHexViewLines + hex::kHexFirstByteLine;
    step([&] {
        ASSERT_TRUE(frame->hex_menu_shown());
        frame->update_menu_states();
        EXPECT_TRUE(frame->action_for(engine::HEX_COMPARE)->isEnabled());
        set_columns(80);
        EXPECT_EQ(pixels(picture(), cell(0, below), dark), 0);
        frame->run_command(engine::HEX_COMPARE);
    });
    step([&] {
        ASSERT_TRUE(engine::active_hex_editor()->compare.open);
        const QImage shot = picture();
        EXPECT_GT(pixels(shot, cell(0, below), dark), 0); // the second view's "0000(0000)"
        EXPECT_GT(pixels(shot, cell(differing, hex::kHexFirstByteLine), cyan), 0);
        EXPECT_GT(pixels(shot, cell(differing, below), cyan), 0);
        EXPECT_EQ(pixels(shot, cell(same, hex::kHexFirstByteLine), cyan), 0);
        EXPECT_EQ(pixels(shot, cell(same, below), cyan), 0);
        frame->run_command(engine::HEX_COMPARE);
    });
    step([&] {
        EXPECT_FALSE(engine::active_hex_editor()->compare.open);
        EXPECT_EQ(pixels(picture(), cell(0, below), dark), 0);
    });
    run_hex(path);
}

TEST_F(HexChildTest, ThumbShowsThePartAtByteZeroAndAsksAboutUnsavedBytesFirst) {
    const std::string path = dir.write("thumb.bin", std::string(20 * 256, '\0'));
    const auto drag_to = [this](int value) {
        QScrollBar* v = child()->verticalScrollBar();
        v->setSliderDown(true);
        v->setSliderPosition(value);
        v->setSliderDown(false);
    };
    step([&] {
        type(Qt::Key_Down, QString());
        type(Qt::Key_Right, QString());
    });
    step([&] {
        EXPECT_EQ(cursor_byte(), 16); // on the low digit of byte 16
        drag_to(10);
        EXPECT_EQ(part(), 10u);
        EXPECT_EQ(engine::active_hex_editor()->part_offset, 2560u);
        EXPECT_EQ(cursor_byte(), 0);
        EXPECT_EQ(child()->verticalScrollBar()->value(), 10);
        EXPECT_TRUE(host->questions.empty());
        type(Qt::Key_A, QStringLiteral("a"));
    });
    step([&] {
        // A typed byte: the drag asks first; Escape keeps the part and resets the thumb.
        drag_to(4);
        ASSERT_EQ(host->questions.size(), 1u);
        EXPECT_EQ(host->questions[0], "Sector has been changed!\nSave it?");
        EXPECT_EQ(part(), 10u);
        EXPECT_TRUE(engine::active_hex_editor()->sector_modified);
        EXPECT_EQ(child()->verticalScrollBar()->value(), 10);
        // Back onto the part shown: nothing to ask, the typed byte stays.
        QScrollBar* v = child()->verticalScrollBar();
        v->setSliderDown(true);
        v->setSliderPosition(12);
        v->setSliderPosition(10);
        v->setSliderDown(false);
        EXPECT_EQ(host->questions.size(), 1u);
        EXPECT_TRUE(engine::active_hex_editor()->sector_modified);
        host->answers = {engine::kAnswerYes};
        drag_to(4);
        EXPECT_EQ(part(), 4u);
        EXPECT_EQ(read_file(path)[2560], '\xa0'); // "a" typed over the high digit of 00
    });
    run_hex(path);
}

TEST_F(HexChildTest, EveryCloseAsksAboutAChangedPartAndEscapeKeepsTheWindow) {
    const std::string path = dir.write("close.bin", "0123");
    step([&] { type(Qt::Key_F, QStringLiteral("f")); });
    step([&] {
        // Ctrl+F4 (File>Close): Escape keeps the window and the typed digit.
        frame->run_command(kIdClose);
        ASSERT_EQ(host->questions.size(), 1u);
        EXPECT_EQ(host->questions[0], "Sector has been changed!\nSave it?");
        ASSERT_NE(child(), nullptr);
        EXPECT_TRUE(engine::active_hex_editor()->sector_modified);
        // The close button: asked again; No drops the digit and the window goes.
        host->answers = {engine::kAnswerNo};
        child()->sub_window()->close();
        EXPECT_EQ(host->questions.size(), 2u);
    });
    step([&] { ADD_FAILURE() << "the hex editor still runs after its window closed"; });
    run_hex(path);
    EXPECT_EQ(child(), nullptr);
    EXPECT_EQ(read_file(path), "0123");
    EXPECT_EQ(port.steps.size(), 1u); // the loop ended without waiting for more
}

TEST_F(HexChildTest, MouseEventsReachTheHexEditorAndChangeNothing) {
    const std::string path = dir.write("mouse.bin", std::string(64, 'm'));
    step([&] {
        const QRect byte5 = cell(hex::hex_digit_column(5, 1), 3);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(byte5.center()),
                          child()->viewport()->mapToGlobal(QPointF(byte5.center())), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(child()->viewport(), &press);
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(byte5.center()),
                          child()->viewport()->mapToGlobal(QPointF(byte5.center())), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(child()->viewport(), &twice);
        ASSERT_EQ(ctx.input.mouse.size(), 2u);
        EXPECT_EQ(ctx.input.mouse.front().x_units / 8, hex::hex_digit_column(5, 1));
        EXPECT_EQ(ctx.input.mouse.front().y_units / 8, 3);
    });
    step([&] {
        EXPECT_TRUE(ctx.input.mouse.empty()); // taken
        EXPECT_EQ(cursor_byte(), 0);
        EXPECT_EQ(part(), 0u);
        EXPECT_FALSE(engine::active_hex_editor()->sector_modified);
    });
    run_hex(path);
}

TEST_F(HexChildTest, ClosingTheFrameEndsTheHexEditorFirstAndThenClosesTheFrame) {
    const std::string path = dir.write("exit.bin", "0123");
    step([&] { type(Qt::Key_F, QStringLiteral("f")); });
    step([&] {
        frame->close(); // Exit, Alt+F4
        ASSERT_EQ(host->questions.size(), 1u);
        EXPECT_TRUE(frame->isVisible()); // Escape: nothing closes
        ASSERT_NE(child(), nullptr);
        host->answers = {engine::kAnswerYes};
        frame->close();
        EXPECT_EQ(host->questions.size(), 2u);
    });
    run_hex(path);
    EXPECT_EQ(read_file(path), "\xf0"
                               "123");
    QApplication::processEvents();
    EXPECT_FALSE(frame->isVisible()); // the close was taken up again once the hex editor ended
    EXPECT_TRUE(ctx.input.stop);
}

TEST_F(HexChildTest, HexViewOfATextGoesBackToTheTextWhenItsWindowCloses) {
    const std::string path = dir.file("text.txt");
    ASSERT_EQ(engine::open_window(storage::kFanOut, path.c_str(), true, false), 1);
    engine::EngineValues& v = engine::engine().values;
    char* data = storage::resize_item(v.list, 1, 3);
    std::memcpy(data, "xyz", 3);
    storage::set_item_length(v.list, data, 3);
    v.line_count = storage::item_count(v.list);
    QApplication::processEvents();
    auto* text = dynamic_cast<TextChild*>(engine::current_window_record().child);
    ASSERT_NE(text, nullptr);
    step([&] { keys::post_menu_command(ctx.input.keys, engine::FORMAT_H); });
    step([&] {
        ASSERT_NE(child(), nullptr);
        EXPECT_TRUE(frame->hex_menu_shown());
        EXPECT_EQ(frame->mdi_area()->subWindowList().size(), 2);
        // The text window neither closes nor takes the engine while the hex editor runs.
        text->sub_window()->close();
        EXPECT_EQ(frame->mdi_area()->subWindowList().size(), 2);
        // The wheel over the text pages the hex view; a click there changes nothing.
        text->wheel_by(-120);
        EXPECT_EQ(ctx.input.commands.size(), 3u);
        ctx.input.commands.clear();
        // Where the hex view has byte 2 (line 2, column 22) the text has a cell too.
        const QPointF at(22 * text->cell_width() + 1, 2 * text->cell_height() + 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, text->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text->viewport(), &press);
        EXPECT_EQ(ctx.input.mouse.size(), 1u);
        type(Qt::Key_4, QStringLiteral("4"));
        type(Qt::Key_1, QStringLiteral("1"));
    });
    step([&] {
        EXPECT_TRUE(ctx.input.mouse.empty());
        EXPECT_EQ(cursor_byte(), 1); // two digits typed over byte 0 moved it on to byte 1
        host->answers = {engine::kAnswerYes};
        child()->sub_window()->close();
        ASSERT_EQ(host->questions.size(), 1u);
        EXPECT_EQ(host->questions[0], "Sector has been changed!\nSave it?");
    });
    bool back = false;
    step([&] {
        back = true;
        EXPECT_EQ(child(), nullptr);
        EXPECT_FALSE(frame->hex_menu_shown());
        std::int32_t length = 0;
        const char* line = storage::get_item(engine::engine().values.list, 1, &length);
        EXPECT_EQ(std::string(line, static_cast<std::size_t>(length)), "Ayz");
        EXPECT_EQ(frame->mdi_area()->subWindowList().size(), 1);
    });
    keys::KeyCommandSource source(reader, table, port);
    engine::run_loop(source);
    EXPECT_TRUE(back);
}

TEST_F(HexChildTest, AnotherFilePickedIsShownInTheSameWindowUnderItsName) {
    const std::string first = dir.write("first.bin", std::string(4 * 256, 'f'));
    const std::string second = dir.write("second.bin", "SECOND");
    HexChild* window = nullptr;
    step([&] {
        window = child();
        child()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    });
    step([&] {
        EXPECT_EQ(child()->verticalScrollBar()->value(), 4);
        host->file_answer = second;
        frame->run_command(engine::FILE_P); // File > Open
    });
    step([&] {
        EXPECT_EQ(child(), window);
        EXPECT_EQ(child()->sub_window()->windowTitle(), QString::fromStdString(second));
        EXPECT_EQ(engine::active_hex_editor()->part[0], 'S');
        EXPECT_EQ(child()->verticalScrollBar()->value(), 0);
        EXPECT_EQ(child()->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(frame->mdi_area()->subWindowList().size(), 1);
    });
    run_hex(first);
    EXPECT_EQ(child(), nullptr);
    EXPECT_FALSE(frame->hex_menu_shown()); // the menu the frame had before the hex editor
}

} // namespace
} // namespace ko::frontend
