#include "frontend/qt/window_mode.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/run_loop.hpp"
#include "engine/core/window_table.hpp"
#include "engine/emergency/emergency_save.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/disk_watch.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/screen/message_line.hpp"
#include "frontend/qt/engine_bridge.hpp"
#include "frontend/qt/frame_window.hpp"
#include "frontend/qt/hex_child.hpp"
#include "frontend/qt/mouse_translate.hpp"
#include "frontend/qt/qt_host.hpp"
#include "frontend/qt/qt_screen.hpp"
#include "frontend/qt/registry_settings.hpp"
#include "frontend/qt/text_child.hpp"
#include "keys/window_byte_reader.hpp"
#include "platform/error_box.hpp"
#include "platform/registry.hpp"

namespace ko::frontend {
namespace {

// How often a file is looked at on disk where its folder cannot be watched.
constexpr int kDiskLookMs = 3000;
// How long a changed file must stay unchanged before it is read again, and the longest wait.
constexpr int kDiskSettleMs = 150;
constexpr int kDiskSettleLimitMs = 1000;

bool wait_hook(void* context) {
    return wait_for_window_input(*static_cast<FrontendContext*>(context));
}

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

bool wait_for_window_input(FrontendContext& ctx, bool between_commands) {
    const auto due = [&ctx] { return ctx.input.disk_check_due || ctx.input.backup_timer_fired; };
    while (!ctx.input.has_input() && !(between_commands && due())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Windows closed meanwhile are deleted here: this loop is the program's event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return !ctx.input.stop;
}

bool WindowPort::wait_for_input() {
    return wait_for_window_input(m_ctx, true);
}

bool WindowPort::stopped() const {
    return m_ctx.input.stop;
}

bool WindowPort::take_menu_command(engine::SourceCommand& command) {
    command.code = keys::take_menu_command(m_ctx.input.keys);
    if (command.code == 0 && !m_ctx.input.commands.empty()) {
        command.code = m_ctx.input.commands.front();
        m_ctx.input.commands.pop_front();
    }
    return command.code != 0;
}

bool WindowPort::take_mouse_action(engine::MouseAction& action) {
    // The hex editor takes the mouse events of the windows and leaves everything as it was.
    const bool hex_runs = engine::active_hex_editor() != nullptr;
    while (!m_ctx.input.mouse.empty() && (hex_runs || m_ctx.input.mouse.front().hex)) {
        m_ctx.input.last_mouse = m_ctx.input.mouse.front();
        m_ctx.input.mouse.pop_front();
    }
    if (m_ctx.input.mouse.empty()) return false;
    m_ctx.input.last_mouse = m_ctx.input.mouse.front();
    m_ctx.input.mouse.pop_front();
    const engine::EngineValues& v = engine::engine().values;
    action = mouse_action_of(m_ctx.input.last_mouse, v.top, v.left);
    return true;
}

bool WindowPort::take_backup_due() {
    return std::exchange(m_ctx.input.backup_timer_fired, false);
}

bool WindowPort::take_disk_check_due() {
    return std::exchange(m_ctx.input.disk_check_due, false);
}

bool display_available() {
    return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("QT_QPA_PLATFORM");
}

int run_window_mode(WindowModeSetup& setup) {
    if (!display_available()) {
        std::fprintf(stderr, "ko: no display to open the editor window on (DISPLAY is not set)\n");
        return 1;
    }
    int argc = setup.argc;
    char* no_args[] = {nullptr};
    // One application per process; an existing one (tests) is used as it is.
    std::optional<QApplication> app;
    // The menus stay in the frame: a menu bar exported to the desktop's global menu would ask
    // the session bus first, which costs a round trip (or starting a bus) on every start.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    if (!QApplication::instance()) app.emplace(argc, setup.argv ? setup.argv : no_args);
    QApplication::setApplicationName(QStringLiteral("ko"));

    platform::Registry session_registry; // values for this run only when none was given
    RegistrySettings settings(setup.registry ? *setup.registry : session_registry);
    EngineBridge bridge;
    FrontendContext ctx;
    ctx.settings = &settings;
    ctx.link = &bridge;
    load_frontend_settings(ctx);
    ctx.input.keys.extension_shifted_keys = setup.extension_shift_keys;
    ctx.input.keys.wait_for_event = &wait_hook;
    ctx.input.keys.wait_context = &ctx;

    keys::WindowKeySource key_source(ctx.input.keys);
    keys::KeySource* previous_source = setup.reader ? setup.reader->source : nullptr;
    if (setup.reader) setup.reader->source = &key_source;

    FrameWindow frame(ctx, setup.hex_mode, setup.menus);
    const bool maximized = frame.restore_placement();
    QtScreen screen(frame);
    QtHost host(ctx, &frame);
    host.help_directory = setup.help_directory;
    host.open_help = [&host](const char* topic) { host.show_help(topic, false); };
    engine::Engine& e = engine::engine();
    engine::Screen* previous_screen = e.screen;
    engine::Host* previous_host = e.host;
    e.screen = &screen;
    e.host = &host;
    // Errors of devices and fatal errors are shown in a box titled "ko" while the frame is up.
    const platform::ErrorBoxHook previous_error_box = platform::g_error_box;
    platform::g_error_box.show = [&frame](std::string_view title, std::string_view text) {
        QMessageBox box(
            QMessageBox::Critical, QString::fromUtf8(title.data(), qsizetype(title.size())),
            QString::fromLocal8Bit(text.data(), qsizetype(text.size())), QMessageBox::Ok, &frame);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    };

    if (maximized)
        frame.showMaximized();
    else
        frame.show();
    // One turn sends the frame's requests to the window system, which then maps the frame
    // while the files are read (its first paint comes later, with their text).
    QCoreApplication::processEvents();
    // With the file in memory the hex editor shows the text of a window, as F5 H does.
    const bool hex_first = setup.hex_mode && setup.hex_text_in_memory;
    const bool hex_only = setup.hex_mode && !setup.hex_file.empty() && !hex_first;
    if (setup.open_files && !hex_only) setup.open_files(ctx);
    // "Reading file" only says that the reading goes on: once the files are read, the status
    // line takes its place. A message about the outcome (converted tabs, a unicode file, a
    // read-only file) stays until the first key.
    if (screen.message_line().starts_with("Reading file \"")) engine::show_message(nullptr);
    if (setup.nothing_to_edit) ctx.input.stop = true;
    if (setup.tile_windows) frame.run_command(kIdTileHorizontal);
    if (frame.mdi_area()->subWindowList().isEmpty()) frame.setFocus(Qt::OtherFocusReason);

    // Stop signals arrive through the engine's pipe; the emergency save then runs from here,
    // in the loop, where files and messages are safe.
    std::optional<QSocketNotifier> stop_signals;
    if (engine::stop_signal_fd() >= 0) {
        stop_signals.emplace(engine::stop_signal_fd(), QSocketNotifier::Read);
        QObject::connect(&*stop_signals, &QSocketNotifier::activated,
                         [] { engine::check_stop_signal(); });
    }

    // Files changed on disk by other programs are noticed while the editor waits: through the
    // folder watch (else every few seconds), and when the frame gets the focus back.
    std::optional<QSocketNotifier> disk_changes;
    QTimer disk_look;
    // A program that writes a file in several steps is given a moment to finish (the file is
    // read once it is whole); one that never stops writing (a log) is looked at all the same.
    QTimer disk_settled;
    QTimer disk_settle_limit;
    disk_settled.setSingleShot(true);
    disk_settle_limit.setSingleShot(true);
    const auto disk_due = [&] {
        disk_settled.stop();
        disk_settle_limit.stop();
        ctx.input.disk_check_due = true;
    };
    QObject::connect(&disk_settled, &QTimer::timeout, disk_due);
    QObject::connect(&disk_settle_limit, &QTimer::timeout, disk_due);
    if (engine::start_disk_watch()) {
        disk_changes.emplace(engine::disk_watch_fd(), QSocketNotifier::Read);
        QObject::connect(&*disk_changes, &QSocketNotifier::activated, [&] {
            if (!engine::take_disk_events()) return;
            disk_settled.start(kDiskSettleMs);
            if (!disk_settle_limit.isActive()) disk_settle_limit.start(kDiskSettleLimitMs);
        });
    } else {
        QObject::connect(&disk_look, &QTimer::timeout, [&ctx] { ctx.input.disk_check_due = true; });
        disk_look.start(kDiskLookMs);
    }
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged,
                     [&ctx](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) ctx.input.disk_check_due = true;
                     });

    int status = 0;
    QTimer backup_timer;
    if (setup.backup_seconds > 0) {
        QObject::connect(&backup_timer, &QTimer::timeout, [&ctx] {
            engine::mark_backup_due();
            ctx.input.backup_timer_fired = true;
        });
        backup_timer.start(setup.backup_seconds * 1000);
    }

    if (setup.reader && setup.table) {
        WindowPort port(ctx);
        port.local_command = [&](int code) {
            if (code == engine::FORMAT_F) {
                frame.screen_font_dialog();
                return true;
            }
            if (code == engine::FORMAT_CUR) {
                if (host.choose_caret_sizes()) {
                    for (QMdiSubWindow* sub : frame.mdi_area()->subWindowList()) {
                        if (auto* child = qobject_cast<TextChild*>(sub->widget()))
                            child->caret_shape_changed();
                    }
                    if (HexChild* hex = frame.hex_child()) hex->caret_shape_changed();
                }
                return true;
            }
            return false;
        };
        keys::KeyCommandSource source(*setup.reader, *setup.table, port);
        if (hex_only) {
            const platform::Outcome ran = engine::run_hex_file(source, setup.hex_file);
            status = ran.failed() ? 1 : 0;
            if (ran.failed())
                std::fprintf(stderr, "%s: %s\n", setup.program_name.c_str(), ran.message.c_str());
        } else if (hex_first && engine::used_windows() > 0) {
            engine::FirstCommandSource first(source, engine::FORMAT_H);
            engine::run_loop(first);
        } else {
            engine::run_loop(source);
        }
    }
    backup_timer.stop();
    if (setup.before_shutdown) setup.before_shutdown();
    frame.save_placement();

    // The windows go with the frame: no record may point at them afterwards.
    for (auto& record : e.windows)
        record.child = nullptr;
    e.screen = previous_screen;
    e.host = previous_host;
    platform::g_error_box = previous_error_box;
    if (setup.reader) setup.reader->source = previous_source;
    return status;
}

} // namespace ko::frontend
