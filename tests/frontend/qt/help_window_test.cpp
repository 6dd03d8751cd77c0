// The help window: opened at a topic, a link followed, back again; a missing page named in a
// box; the children of the window front end.

#include "frontend/qt/help_window.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include "frontend/qt/child_runner.hpp"

namespace ko::frontend {
namespace {

const QString kHelpDir = QStringLiteral(KO_TEST_DATA_DEFAULT "/help");

TEST(HelpWindow, OpensAtATopicAndFollowsALink) {
    QWidget frame;
    HelpWindow help(kHelpDir, &frame);
    ASSERT_TRUE(help.show_topic(QStringLiteral("regExp.htm"), false));
    QTextBrowser* browser = help.browser();
    EXPECT_TRUE(browser->source().toLocalFile().endsWith(QStringLiteral("/regExp.htm")));
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("Regular expressions"));
    // The link to the search strings, as a click would follow it.
    browser->setSource(QUrl(QStringLiteral("searchstring.htm")));
    EXPECT_TRUE(browser->source().toString().endsWith(QStringLiteral("searchstring.htm")));
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("Search strings"));
    // The back button is found by its object name, and it is enabled only because the link added a
    // second page to the history.
    auto* back = help.findChild<QToolButton*>(QStringLiteral("help_back"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("Regular expressions"));
    // The contents of the text editor and of the hex editor.
    ASSERT_TRUE(help.show_topic(QString(), false));
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("ko help"));
    ASSERT_TRUE(help.show_topic(QString(), true));
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("The hex editor"));
    // A topic can also be a phrase rather than a file name; here it lands on the "Replace options"
    // page.
    ASSERT_TRUE(help.show_topic(QStringLiteral("replace options"), false));
    EXPECT_EQ(browser->documentTitle(), QStringLiteral("Replace options"));
}

// Esc closes the help, from the page and from the window around it, as it does in the terminal.
TEST(HelpWindow, EscapeClosesIt) {
    QWidget frame;
    HelpWindow help(kHelpDir, &frame);
    // The loop sends Esc first to the browser and then to the window itself, reopening the help
    // each time because the previous Esc hid it.
    for (QWidget* focus : {static_cast<QWidget*>(help.browser()), static_cast<QWidget*>(&help)}) {
        ASSERT_TRUE(help.show_topic(QStringLiteral("keys.htm"), false));
        ASSERT_TRUE(help.isVisible());
        QTest::keyClick(focus, Qt::Key_Escape);
        // The class name in the failure message tells which of the two focus targets failed.
        EXPECT_FALSE(help.isVisible()) << focus->metaObject()->className();
    }
}

TEST(HelpWindow, MissingPageIsNamedInABox) {
    QWidget frame;
    HelpWindow help(QStringLiteral("/nonexistent/help"), &frame);
    QString shown;
    // show_topic does not return while the box is up, so this zero-delay timer fires inside the
    // box's event loop, records its text and accepts it.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                shown = box->text();
                box->accept();
            }
        }
    });
    EXPECT_FALSE(help.show_topic(QString(), false));
    // For an empty topic the box names index.htm under the help directory.
    EXPECT_EQ(shown, QStringLiteral("Unable to display help file\n/nonexistent/help/index.htm"));
}

// These lookup stubs stand in for searching for a program: one finds only xterm, the other finds
// nothing.
QString find_only_xterm(const QString& program) {
    return program == QStringLiteral("xterm") ? QStringLiteral("/usr/bin/xterm") : QString();
}
QString find_nothing(const QString&) {
    return {};
}

TEST(ChildRunner, InteractiveShellRunsInATerminalEmulator) {
    engine::ChildRequest shell;
    shell.argv = {"/bin/sh"};
    shell.interactive = true;
    // TERMINAL is cleared so that the emulator chosen depends on the lookup stub alone.
    qunsetenv("TERMINAL");
    EXPECT_EQ(child_command_line(shell, find_only_xterm),
              (QStringList{"/usr/bin/xterm", "-e", "/bin/sh"}));
    EXPECT_EQ(child_command_line(shell, find_nothing), QStringList{"/bin/sh"});
    engine::ChildRequest command;
    // A non-interactive command keeps its argv untouched even with xterm available, including the
    // quoted "$0" and the space in "/tmp/a b".
    command.argv = {"/bin/sh", "-c", "make \"$0\"", "/tmp/a b"};
    EXPECT_EQ(child_command_line(command, find_only_xterm),
              (QStringList{"/bin/sh", "-c", "make \"$0\"", "/tmp/a b"}));
}

TEST(ChildRunner, FrameIsEnabledAgainAfterTheChildOrAFailedStart) {
    QWidget frame;
    engine::ChildRequest ok;
    ok.argv = {"/bin/sh", "-c", "exit 0"};
    EXPECT_FALSE(run_child_in_window(ok, &frame).failed());
    EXPECT_TRUE(frame.isEnabled());
    engine::ChildRequest missing;
    missing.argv = {"/nonexistent/program"};
    const platform::Outcome ran = run_child_in_window(missing, &frame);
    // A failed start reports ENOENT and quotes the program in the message, and the frame is
    // enabled again just as after a normal exit.
    EXPECT_EQ(ran.error, ENOENT);
    EXPECT_NE(ran.message.find("Cannot run \"/nonexistent/program\""), std::string::npos)
        << ran.message;
    EXPECT_TRUE(frame.isEnabled());
}

} // namespace
} // namespace ko::frontend
