// Window mode from start to end: the frame opens, the files' windows open, keys typed in
// the window reach the text through the engine's own loop, closing the frame ends the loop
// and the placement is written to the registry.

#include "frontend/qt/window_mode.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "frontend/qt/frame_window.hpp"
#include "keys/key_file.hpp"
#include "keys/key_paths.hpp"
#include "platform/error_box.hpp"
#include "platform/registry.hpp"

namespace ko::frontend {
namespace {

FrameWindow* find_frame() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* frame = qobject_cast<FrameWindow*>(w); frame && frame->isVisible()) return frame;
    }
    return nullptr;
}

void type_into(QWidget* widget, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// The key tables of the shipped files and a reader over them, as start-up makes them.
struct ShippedKeys {
    keys::KeyTables tables;
    keys::CommandTable table;
    keys::KeyReader reader;

    bool load(const char* data) {
        keys::KeyLoadSettings load;
        load.key_directory = std::string(data) + "/";
        load.terminal_name = keys::terminal_name(true);
        if (keys::load_terminal_table(tables, load) != 0) return false;
        if (keys::load_key_files(tables, load) != 0) return false;
        if (keys::build_text_command_table(table, true, 0) != 0) return false;
        reader.tables = &tables;
        return true;
    }
};

TEST(WindowMode, TypesIntoTheTextAndWritesThePlacementWhenTheFrameCloses) {
    const char* data = std::getenv("KO_TEST_DATA");
    if (!data) GTEST_SKIP() << "KO_TEST_DATA not set";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::Registry registry = platform::open_registry((dir.path() + "/registry").toStdString());

    ShippedKeys keys;
    ASSERT_TRUE(keys.load(data));
    keys::KeyReader& reader = keys.reader;
    keys::CommandTable& table = keys.table;

    engine::reset_engine();
    engine::install_message_hook(&engine::status_writer);
    std::string typed;
    bool frame_seen = false;
    WindowModeSetup setup;
    setup.registry = &registry;
    setup.reader = &reader;
    setup.table = &table;
    setup.open_files = [&](FrontendContext&) {
        ASSERT_EQ(engine::open_window(storage::kFanOut, "/tmp/window_mode.txt", true, false), 1);
        auto* child = dynamic_cast<QWidget*>(engine::current_window_record().child);
        ASSERT_NE(child, nullptr);
        type_into(child, Qt::Key_H, QStringLiteral("h"));
        type_into(child, Qt::Key_I, QStringLiteral("i"));
        // Once the engine has taken the keys and waits again, the user closes the frame.
        QTimer::singleShot(0, [&] {
            std::int32_t length = 0;
            const char* line = storage::get_item(engine::engine().values.list, 1, &length);
            typed.assign(line, static_cast<std::size_t>(length));
            FrameWindow* frame = find_frame();
            frame_seen = frame != nullptr;
            if (frame) {
                frame->move(30, 40);
                frame->resize(700, 500);
                frame->close();
            }
        });
    };
    EXPECT_EQ(run_window_mode(setup), 0);
    EXPECT_TRUE(frame_seen);
    EXPECT_EQ(typed, "hi");
    EXPECT_EQ(engine::used_windows(), 0);
    EXPECT_EQ(reader.source, nullptr); // the windows' key source is gone with them
    platform::Registry again = platform::open_registry((dir.path() + "/registry").toStdString());
    EXPECT_EQ(platform::read_dword(again, "Software\\kowin\\MDIWindow", "width"), 700u);
    EXPECT_EQ(platform::read_dword(again, "Software\\kowin\\MDIWindow", "height"), 500u);
    EXPECT_EQ(platform::read_dword(again, "Software\\kowin\\MDIWindow", "Show"), 1u);
    engine::reset_engine();
}

TEST(WindowMode, FilesOpenWithTheFrameUpAndItsMenusInsideIt) {
    const char* data = std::getenv("KO_TEST_DATA");
    if (!data) GTEST_SKIP() << "KO_TEST_DATA not set";
    ShippedKeys keys;
    ASSERT_TRUE(keys.load(data));
    engine::reset_engine();
    engine::install_message_hook(&engine::status_writer);
    bool frame_shown = false;
    bool menus_inside = false;
    WindowModeSetup setup;
    setup.reader = &keys.reader;
    setup.table = &keys.table;
    setup.open_files = [&](FrontendContext&) {
        // A question asked while the files open needs the frame on the screen.
        FrameWindow* frame = find_frame();
        frame_shown = frame != nullptr;
        // The menu bar is the frame's own, never one handed to the desktop (which would ask
        // the session bus on every start).
        menus_inside = frame && frame->menuBar()->isVisible() &&
                       !frame->menuBar()->isNativeMenuBar() &&
                       QCoreApplication::testAttribute(Qt::AA_DontUseNativeMenuBar);
        QTimer::singleShot(0, [] {
            if (FrameWindow* f = find_frame()) f->close();
        });
    };
    EXPECT_EQ(run_window_mode(setup), 0);
    EXPECT_TRUE(frame_shown);
    EXPECT_TRUE(menus_inside);
    engine::reset_engine();
}

TEST(WindowMode, ErrorsAreShownInABoxTitledKoWhileTheFrameIsUp) {
    const char* data = std::getenv("KO_TEST_DATA");
    if (!data) GTEST_SKIP() << "KO_TEST_DATA not set";
    ShippedKeys keys;
    ASSERT_TRUE(keys.load(data));
    engine::reset_engine();
    engine::install_message_hook(&engine::status_writer);
    QString title;
    QString text;
    WindowModeSetup setup;
    setup.reader = &keys.reader;
    setup.table = &keys.table;
    setup.open_files = [&](FrontendContext&) {
        // The box is modal: read it and close it from the event loop it runs.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    title = box->windowTitle();
                    text = box->text();
                    box->accept();
                }
            }
            if (FrameWindow* frame = find_frame()) frame->close();
        });
        platform::show_error_box("Drive A: not ready");
    };
    EXPECT_EQ(run_window_mode(setup), 0);
    EXPECT_EQ(title, QStringLiteral("ko"));
    EXPECT_EQ(text, QStringLiteral("Drive A: not ready"));
    EXPECT_FALSE(platform::g_error_box.show); // standard error again once the frame is gone
    engine::reset_engine();
}

// Once the files are read, the status bar shows the status line instead of "Reading file".
TEST(WindowMode, StatusBarShowsTheStatusLineOnceTheFilesAreRead) {
    const char* data = std::getenv("KO_TEST_DATA");
    if (!data) GTEST_SKIP() << "KO_TEST_DATA not set";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string name = (dir.path() + "/read.txt").toStdString();
    if (FILE* f = std::fopen(name.c_str(), "w")) {
        std::fputs("first\nsecond\n", f);
        std::fclose(f);
    }
    ShippedKeys keys;
    ASSERT_TRUE(keys.load(data));
    engine::reset_engine();
    engine::install_message_hook(&engine::status_writer);
    QString while_reading;
    QString after_start;
    WindowModeSetup setup;
    setup.reader = &keys.reader;
    setup.table = &keys.table;
    setup.open_files = [&](FrontendContext&) {
        ASSERT_EQ(engine::open_window(storage::kFanOut, name.c_str(), true, false), 1);
        ASSERT_EQ(engine::read_file_into_window(name), 0);
        if (FrameWindow* frame = find_frame()) while_reading = frame->message();
        QTimer::singleShot(0, [&] {
            if (FrameWindow* frame = find_frame()) {
                after_start = frame->message();
                frame->close();
            }
        });
    };
    EXPECT_EQ(run_window_mode(setup), 0);
    EXPECT_TRUE(while_reading.startsWith(QStringLiteral("Reading file \"")))
        << while_reading.toStdString();
    EXPECT_TRUE(after_start.startsWith(QStringLiteral("Line: 1"))) << after_start.toStdString();
    engine::reset_engine();
}

} // namespace
} // namespace ko::frontend
