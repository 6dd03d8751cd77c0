#include "frontend/qt/child_runner.hpp"

#include <cerrno>
#include <csignal>

#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include "engine/learn/child_status.hpp"

namespace ko::frontend {

namespace {

QString find_program(const QString& program) {
    return QStandardPaths::findExecutable(program);
}

// The editor ignores interrupt and quit while the child runs, as system(3) does: a Ctrl+C in
// the terminal the editor was started from must not end it without its emergency save.
class IgnoreStopKeys {
  public:
    // sigaction and signal fail only for a signal number they do not know: their results
    // are not asked here and in the child below.
    IgnoreStopKeys() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        static_cast<void>(::sigaction(SIGINT, &ignore, &m_int));
        static_cast<void>(::sigaction(SIGQUIT, &ignore, &m_quit));
    }
    ~IgnoreStopKeys() {
        static_cast<void>(::sigaction(SIGINT, &m_int, nullptr));
        static_cast<void>(::sigaction(SIGQUIT, &m_quit, nullptr));
    }
    IgnoreStopKeys(const IgnoreStopKeys&) = delete;
    IgnoreStopKeys& operator=(const IgnoreStopKeys&) = delete;

  private:
    struct sigaction m_int {};
    struct sigaction m_quit {};
};

} // namespace

QStringList child_command_line(const engine::ChildRequest& request,
                               QString (*find)(const QString& program)) {
    QStringList args;
    for (const std::string& a : request.argv)
        args << QString::fromLocal8Bit(a.c_str());
    if (!request.interactive) return args;
    QStringList terminals{QStringLiteral("x-terminal-emulator")};
    if (const QString named = qEnvironmentVariable("TERMINAL"); !named.isEmpty())
        terminals << named;
    terminals << QStringLiteral("xterm");
    for (const QString& terminal : terminals) {
        const QString path = find(terminal);
        if (path.isEmpty()) continue;
        return QStringList{path, QStringLiteral("-e")} + args;
    }
    return args;
}

platform::Outcome run_child_in_window(const engine::ChildRequest& request, QWidget* frame) {
    const QStringList line = child_command_line(request, find_program);
    if (line.isEmpty()) return platform::failure(EINVAL, "Nothing to run");
    QPointer<QWidget> guard(frame);
    if (guard) guard->setEnabled(false);
    platform::Outcome ran;
    {
        IgnoreStopKeys ignore;
        QProcess process;
        process.setProgram(line.front());
        process.setArguments(line.mid(1));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        process.setChildProcessModifier([] {
            static_cast<void>(::signal(SIGINT, SIG_DFL));
            static_cast<void>(::signal(SIGQUIT, SIG_DFL));
        });
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) loop.quit();
        });
        process.start();
        if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (process.error() == QProcess::FailedToStart) {
            ran = platform::failure(ENOENT, "Cannot run \"" + line.front().toStdString() +
                                                "\": " + process.errorString().toStdString());
        }
        if (process.state() != QProcess::NotRunning) process.waitForFinished(-1);
        // A command that ended with a status other than 0 is reported (one run in a
        // terminal window gives the terminal's status, which says nothing of the command).
        if (!ran.failed() && process.exitStatus() == QProcess::NormalExit)
            ran = engine::child_end(request, process.exitCode());
    }
    if (guard) {
        guard->setEnabled(true);
        guard->raise();
        guard->activateWindow();
    }
    return ran;
}

} // namespace ko::frontend
