/*
 * Tests the Qt host's prompts: the yes/no question in its own dialog and in message-box form, the
 * string prompt, the file prompt with its list and file browser, the cursor-size dialog and the
 * beep counter. Most tests follow one pattern. They queue an action with `when_dialog_opens` and
 * then call a blocking host method. The action runs inside that dialog's modal loop, sends keys to
 * close the dialog, and the test then checks the returned answer and the shared `ctx` and
 * `settings`. The action must be queued before the call, because the call does not return until
 * the dialog is closed.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <climits>
#include <functional>

#include "engine/files/cmd_file.hpp"
#include "engine/screen/host.hpp"
#include "frontend/qt/prompt_dialogs.hpp"
#include "frontend/qt/qt_host.hpp"
#include "frontend/qt/recent_files.hpp"

namespace ko::frontend {
namespace {

// Runs `action` on the dialog that opens next, once it is on the screen.
void when_dialog_opens(std::function<void(QWidget*)> action) {
    // A zero-delay single shot runs only when an event loop turns, which here is the modal loop of
    // the dialog the next call opens; so the dialog already exists when the lambda looks for it.
    QTimer::singleShot(0, [action] {
        QWidget* dialog = QApplication::activeModalWidget();
        // When no modal widget is active, it falls back to a visible top-level widget named
        // IDD_ASK; if several match, the last one listed is taken.
        if (!dialog) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->objectName() == QStringLiteral("IDD_ASK")) dialog = w;
            }
        }
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

// Keys go to the focused child, so a line edit or button gets them as if typed; when nothing has
// focus, the dialog itself takes them.
QWidget* focus_in(QWidget* dialog) {
    QWidget* focus = dialog->focusWidget();
    return focus ? focus : dialog;
}

// Each test gets fresh settings, context, parent frame and host, so state written by one prompt
// does not reach the next test.
class PromptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The context is pointed at the in-memory settings, which the cursor-size test later reads
        // back.
        ctx.settings = &settings;
        frame.resize(400, 300);
        // The frame is shown so the host's dialogs have a visible parent window.
        frame.show();
    }
    MemorySettings settings;
    FrontendContext ctx;
    QWidget frame;
    // Declared after `ctx` and `frame` because members are built in declaration order, so both
    // exist when the host is built from them.
    QtHost host{ctx, &frame};
};

// A question about one thing ("Sector has been changed!\nSave it?") has no "All": only a
// caller that can take it (a replacement run) is offered the button and the key.
TEST_F(PromptTest, QuestionDialogOffersAllOnlyWhenItMeansSomething) {
    // The same question is asked twice, once without and once with a place for the "All" answer.
    for (const bool wants_all : {false, true}) {
        SCOPED_TRACE(wants_all);
        QStringList labels;
        when_dialog_opens([&](QWidget* dialog) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                labels << button->text();
            // "A" does nothing without the button; Escape then ends the question.
            QTest::keyClick(focus_in(dialog), Qt::Key_A);
            // Without an All button, "A" leaves the dialog open and Escape closes it. With the
            // button, "A" has already answered, the dialog is hidden and Escape is skipped.
            if (dialog->isVisible()) QTest::keyClick(focus_in(dialog), Qt::Key_Escape);
        });
        bool all = false;
        const int answer = host.ask_yes_no("Sector has been changed!\nSave it?", false, 0,
                                           wants_all ? &all : nullptr);
        EXPECT_EQ(labels.contains(QStringLiteral("&All")), wants_all);
        EXPECT_TRUE(labels.contains(QStringLiteral("&Yes")));
        EXPECT_TRUE(labels.contains(QStringLiteral("&No")));
        EXPECT_TRUE(labels.contains(QStringLiteral("&Cancel")));
        // With All offered, "A" gives Yes and sets `all`; without it, only the Escape counts.
        EXPECT_EQ(answer, wants_all ? engine::kAnswerYes : engine::kAnswerEscape);
        EXPECT_EQ(all, wants_all);
    }
}

TEST_F(PromptTest, QuestionDialogAnswersFromTheKeyboard) {
    struct Case {
        Qt::Key key;
        int answer;
        bool all;
    };
    // "A" answers Yes and also sets `all`; the other keys leave `all` false.
    const Case cases[] = {
        {Qt::Key_Y, engine::kAnswerYes, false},
        {Qt::Key_N, engine::kAnswerNo, false},
        {Qt::Key_A, engine::kAnswerYes, true},
        {Qt::Key_Escape, engine::kAnswerEscape, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        bool all = false;
        bool busy_while_open = false;
        // The key is captured by value so each iteration's action presses that iteration's key.
        when_dialog_opens([&, key = c.key](QWidget* dialog) {
            // The busy flag is read while the dialog is open, so the test can check it is set
            // during the question and cleared after it.
            busy_while_open = ctx.input.busy;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ko"));
            QTest::keyClick(focus_in(dialog), key);
        });
        EXPECT_EQ(host.ask_yes_no("Replace this one?", false, 0, &all), c.answer);
        EXPECT_EQ(all, c.all);
        EXPECT_TRUE(busy_while_open);
        EXPECT_FALSE(ctx.input.busy);
    }
}

TEST_F(PromptTest, QuestionDialogKeepsItsPlaceBetweenQuestions) {
    QRect placed;
    when_dialog_opens([&](QWidget* dialog) {
        // The first dialog is moved and resized; the second dialog's size must match it, and its
        // position is not compared.
        dialog->setGeometry(60, 70, 420, 180);
        placed = dialog->geometry();
        QTest::keyClick(focus_in(dialog), Qt::Key_N);
    });
    host.ask_yes_no("First?", false, 0, nullptr);
    QRect second;
    when_dialog_opens([&](QWidget* dialog) {
        second = dialog->geometry();
        QTest::keyClick(focus_in(dialog), Qt::Key_N);
    });
    host.ask_yes_no("Second?", false, 0, nullptr);
    EXPECT_EQ(second.size(), placed.size());
}

TEST_F(PromptTest, MessageBoxFormHasTitleKoAndTheDefaultButtonFromTheFlags) {
    QString title;
    QString default_text;
    when_dialog_opens([&](QWidget* w) {
        // A true second argument selects the message-box form, so the widget found must be a
        // QMessageBox.
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        // A box without a default button yields empty text, which then fails the check below.
        default_text = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // `kDefaultButton2` makes No the default, so Return answers No; with flags 0, Return answers
    // Yes.
    EXPECT_EQ(host.ask_yes_no("Save changes?", true, engine::kDefaultButton2, nullptr),
              engine::kAnswerNo);
    EXPECT_EQ(title, QStringLiteral("ko"));
    // Compared with `contains`, so a label such as "&No" also matches.
    EXPECT_TRUE(default_text.contains(QStringLiteral("No")));

    when_dialog_opens([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
    EXPECT_EQ(host.ask_yes_no("Save changes?", true, 0, nullptr), engine::kAnswerYes);
    when_dialog_opens([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(host.ask_yes_no("Save changes?", true, 0, nullptr), engine::kAnswerEscape);
}

TEST_F(PromptTest, MessageBoxAnswersTheLettersYAndN) {
    // The letters answer whichever button is the default: N answers No with Yes as default, and Y
    // answers Yes with No as default.
    when_dialog_opens([](QWidget* w) { QTest::keyClick(w, Qt::Key_N); });
    EXPECT_EQ(host.ask_yes_no("Save changes?", true, 0, nullptr), engine::kAnswerNo);
    when_dialog_opens([](QWidget* w) { QTest::keyClick(w, Qt::Key_Y); });
    EXPECT_EQ(host.ask_yes_no("Save changes?", true, engine::kDefaultButton2, nullptr),
              engine::kAnswerYes);
}

TEST_F(PromptTest, EscapeDuringTheFrameCloseStopsFurtherClosing) {
    // With the frame closing, an Escape answer must also mark the close as cancelled.
    ctx.input.frame_closing = true;
    when_dialog_opens([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(host.ask_yes_no("Save?", true, 0, nullptr), engine::kAnswerEscape);
    EXPECT_TRUE(ctx.input.close_cancelled);
}

TEST_F(PromptTest, StringPromptConfirmsOrCancels) {
    std::string answer = "old";
    QString caption;
    QString label;
    when_dialog_opens([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        // The prompt is also shown above the field, where no window title may be drawn.
        if (auto* shown = dialog->findChild<QLabel*>(QStringLiteral("prompt_label")))
            label = shown->isVisible() ? shown->text() : QString();
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The field is cleared first, so the typed text replaces the starting "old".
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("abcdefgh"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // Limit 5: the typed "abcdefgh" comes back as "abcde".
    EXPECT_EQ(host.ask_string("Goto line:", nullptr, answer, 5), engine::kPromptConfirmed);
    EXPECT_EQ(caption, QStringLiteral("Goto line:"));
    EXPECT_EQ(label, QStringLiteral("Goto line:"));
    EXPECT_EQ(answer, "abcde"); // cut to the length asked for

    when_dialog_opens([](QWidget* dialog) { QTest::keyClick(focus_in(dialog), Qt::Key_Escape); });
    // A cancelled prompt leaves the answer as the last confirmed value.
    EXPECT_EQ(host.ask_string("Goto line:", nullptr, answer, 80), engine::kPromptCancelled);
    EXPECT_EQ(answer, "abcde");
}

TEST_F(PromptTest, StringPromptOpensTheHelpTopicOnF1) {
    std::string topic;
    // F1 must call `open_help` with the topic passed to `ask_string`; Escape then closes the
    // prompt.
    host.open_help = [&](const char* t) { topic = t; };
    std::string answer;
    when_dialog_opens([](QWidget* dialog) {
        QTest::keyClick(focus_in(dialog), Qt::Key_F1);
        QTest::keyClick(focus_in(dialog), Qt::Key_Escape);
    });
    host.ask_string("Find:", "find_topic", answer, 80);
    EXPECT_EQ(topic, "find_topic");
}

TEST_F(PromptTest, MouseActionsQueuedDuringADialogAreDropped) {
    std::string answer;
    when_dialog_opens([&](QWidget* dialog) {
        // A mouse event queued while the dialog is open must be gone once the prompt returns.
        ctx.input.mouse.push_back(MouseEvent{});
        QTest::keyClick(focus_in(dialog), Qt::Key_Escape);
    });
    host.ask_string("x", nullptr, answer, 10);
    EXPECT_TRUE(ctx.input.mouse.empty());
}

TEST_F(PromptTest, FilePromptReturnsAFullPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString old = QDir::currentPath();
    // Relative names are resolved against the current directory, so it is set to the temporary one
    // and restored at the end.
    QDir::setCurrent(dir.path());
    struct Case {
        const char* typed;
        QString expected;
    };
    // A wildcard is kept as typed, ".." is collapsed even though "sub" does not exist, and "~"
    // becomes the home directory.
    const Case cases[] = {
        {"*.c", dir.path() + "/*.c"},
        {"sub/../x.txt", dir.path() + "/x.txt"},
        {"~/notes.txt", QDir::homePath() + "/notes.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string answer = c.typed;
        when_dialog_opens(
            [](QWidget* dialog) { QTest::keyClick(focus_in(dialog), Qt::Key_Return); });
        host.ask_file("Open file", answer, AskFileDialog::Open, nullptr);
        EXPECT_EQ(QString::fromStdString(answer), c.expected);
    }
    // Cancelling the file prompt empties the answer, whatever it held before.
    std::string cancelled = "x";
    when_dialog_opens([](QWidget* dialog) { QTest::keyClick(focus_in(dialog), Qt::Key_Escape); });
    host.ask_file("Open file", cancelled, AskFileDialog::Open, nullptr);
    EXPECT_TRUE(cancelled.empty());
    QDir::setCurrent(old);
}

TEST_F(PromptTest, OkOnADirectoryBrowsesInsideIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString browsed_in;
    std::string answer = dir.path().toStdString();
    // Return on a directory opens the browser modally inside the key click, so the browser's
    // action is queued before Return is pressed.
    when_dialog_opens([&](QWidget* ask) {
        // The browser opens inside the directory instead of answering with it.
        when_dialog_opens([&, ask](QWidget* browser) {
            auto* files = qobject_cast<QFileDialog*>(browser);
            ASSERT_NE(files, nullptr);
            browsed_in = files->directory().absolutePath();
            // Queued before the browser is rejected: once control is back in the ask dialog's
            // loop, Escape cancels that dialog too.
            when_dialog_opens(
                [](QWidget* still_open) { QTest::keyClick(focus_in(still_open), Qt::Key_Escape); });
            files->reject();
        });
        QTest::keyClick(focus_in(ask), Qt::Key_Return);
    });
    host.ask_file("Open file", answer, AskFileDialog::Open, nullptr);
    EXPECT_EQ(browsed_in, QDir(dir.path()).absolutePath());
    EXPECT_TRUE(answer.empty()); // cancelled in the end
}

// The browser of a file prompt takes a name that is not there yet: a file to save to, and a
// file to open, which then starts as a new text. The prompt for saving shows the save
// browser.
TEST_F(PromptTest, BrowserTakesANameThatIsNotThereYet) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = QDir(dir.path()).absoluteFilePath(QStringLiteral("fresh.txt"));
    for (const int kind : {int(AskFileDialog::Open), int(AskFileDialog::Save)}) {
        SCOPED_TRACE(kind);
        // The dialog is built directly and `browse()` is called without the host; `kind` alone
        // picks the browser's mode.
        AskFileDialog ask(QStringLiteral("Save file as"), QString(), kind, {}, &frame);
        ask.combo()->setEditText(QDir(dir.path()).absoluteFilePath(QStringLiteral("start.txt")));
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        bool refused = false;
        when_dialog_opens([&](QWidget* browser) {
            auto* files = qobject_cast<QFileDialog*>(browser);
            ASSERT_NE(files, nullptr);
            mode = files->acceptMode();
            files->selectFile(QStringLiteral("fresh.txt"));
            // A refusal is a message box over the browser: noted, closed, and the browser
            // left.
            QTimer::singleShot(200, files, [&refused, files] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    refused = true;
                    box->reject();
                }
                if (files->isVisible()) files->reject();
            });
            // Return accepts the not-yet-existing "fresh.txt"; if the browser refused it, the
            // timer above records that.
            QTest::keyClick(focus_in(files), Qt::Key_Return);
        });
        ask.browse();
        EXPECT_FALSE(refused);
        // The browser's choice is written back to the combo as a full path.
        EXPECT_EQ(ask.combo()->currentText().toStdString(), fresh.toStdString());
        EXPECT_EQ(mode,
                  kind == AskFileDialog::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    }
}

// The files named at the start that no window shows head the file prompt's list, before the
// recent files; none is chosen before the user picks one, and a picked one is the answer.
TEST_F(PromptTest, FilePromptListsTheFilesNamedAtTheStart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string b = (dir.path() + QStringLiteral("/b.txt")).toStdString();
    const std::string c = (dir.path() + QStringLiteral("/c.txt")).toStdString();
    // `named_files` is shared engine state, so it is cleared again right after the prompt returns.
    engine::file_commands().named_files = {b, c};
    // A recent file is stored in the settings, so it appears in the list after the named files.
    remember_recent_file(settings, "/tmp/recent.txt");
    QStringList listed;
    when_dialog_opens([&](QWidget* dialog) {
        auto* combo = dialog->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        // No item is selected at first: the edit shows the starting answer "/tmp/a.txt", which is
        // not in the list.
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(combo->currentText(), QStringLiteral("/tmp/a.txt"));
        // Picking the first item makes b the answer instead of the starting text.
        combo->setCurrentIndex(0); // picked from the list
        QTest::keyClick(focus_in(dialog), Qt::Key_Return);
    });
    std::string answer = "/tmp/a.txt";
    host.ask_file("Open file", answer, AskFileDialog::Open, nullptr);
    engine::file_commands().named_files.clear();
    EXPECT_EQ(listed, (QStringList{QString::fromStdString(b), QString::fromStdString(c),
                                   QStringLiteral("/tmp/recent.txt")}));
    EXPECT_EQ(answer, b);
}

TEST_F(PromptTest, FilePromptListsTheRecentFilesAndRefusesOverlongNames) {
    // The recent files are passed in directly, and their order is kept in the list.
    AskFileDialog dialog(QStringLiteral("Open"), QString(), AskFileDialog::Open,
                         {"/tmp/b", "/tmp/a"}, &frame);
    ASSERT_EQ(dialog.combo()->count(), 2);
    EXPECT_EQ(dialog.combo()->itemText(0), QStringLiteral("/tmp/b"));
    // PATH_MAX plus the five characters of "/tmp/" makes a name longer than PATH_MAX.
    const QString long_name = QStringLiteral("/tmp/") + QString(PATH_MAX, QLatin1Char('x'));
    dialog.combo()->setEditText(long_name);
    // Presses Return on the refusal message that `accept()` shows modally, so `accept()` can
    // return.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget()) QTest::keyClick(w, Qt::Key_Return);
    });
    dialog.accept(); // refused with a message: the name is never cut
    // A result of 0 means the dialog was not accepted; the answer stays empty and the long text is
    // left whole in the combo.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.answer().empty());
    EXPECT_EQ(dialog.combo()->currentText(), long_name);
}

TEST_F(PromptTest, EnterOnANameTheCompletionListShowsAnswersAtOnce) {
    const QString name = QStringLiteral("/tmp/ko_listed_name.txt");
    std::string answer = "/tmp/start.txt";
    bool list_shown = false;
    when_dialog_opens([&](QWidget* dialog) {
        auto* ask = qobject_cast<AskFileDialog*>(dialog);
        ASSERT_NE(ask, nullptr);
        // The list offers a fixed name here instead of the file system's, which is read in
        // the background.
        QCompleter* completer = ask->combo()->completer();
        // The model is parented to the completer, so Qt deletes it together with the completer.
        completer->setModel(new QStringListModel({name}, completer));
        ask->edit()->clear();
        QTest::keyClicks(ask->edit(), name);
        QAbstractItemView* list = completer->popup();
        list_shown = list->isVisible();
        // If the list never appears, the dialog is rejected so `ask_file` returns and the
        // assertion after it can report this.
        if (!list_shown) {
            ask->reject();
            return;
        }
        // Return in the list must answer right away; the 500 ms reject only acts on a dialog that
        // did not.
        QTest::keyClick(list, Qt::Key_Return);
        // A dialog still open after a moment has not answered.
        QTimer::singleShot(500, ask, [ask] { ask->reject(); });
    });
    host.ask_file("Open file", answer, AskFileDialog::Open, nullptr);
    ASSERT_TRUE(list_shown) << "the completion list did not open";
    EXPECT_EQ(QString::fromStdString(answer), name);
}

// The default text starts fully selected: a typed key replaces it, while cursor keys drop the
// selection and edit in place.
TEST_F(PromptTest, TheDefaultAnswerIsReplacedByTypingAndEditedByCursorKeys) {
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        QString expected;
    };
    const Case cases[] = {
        {"typing replaces", {Qt::Key_N, Qt::Key_E}, "ne"},
        {"End appends", {Qt::Key_End, Qt::Key_X}, "/tmp/a.txtx"},
        {"Home inserts in front", {Qt::Key_Home, Qt::Key_X}, "x/tmp/a.txt"},
        {"Left edits before the last character", {Qt::Key_Left, Qt::Key_X}, "/tmp/a.txxt"},
        {"Backspace takes the last character", {Qt::Key_Backspace}, "/tmp/a.tx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text prompt and the file prompt behave alike.
        AskStringDialog text(QStringLiteral("Find:"), QStringLiteral("/tmp/a.txt"), 80, &frame);
        AskFileDialog file(QStringLiteral("Save file as"), QStringLiteral("/tmp/a.txt"),
                           AskFileDialog::Save, {}, &frame);
        for (QDialog* dialog : {static_cast<QDialog*>(&text), static_cast<QDialog*>(&file)}) {
            dialog->show();
            // Keys are sent only once the dialog is on screen.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            QLineEdit* edit = dialog == &text ? text.edit() : file.edit();
            EXPECT_EQ(edit->selectedText(), QStringLiteral("/tmp/a.txt"));
            for (const Qt::Key key : c.keys)
                QTest::keyClick(edit, key);
            // The object name in the message tells which of the two dialogs failed.
            EXPECT_EQ(edit->text(), c.expected) << dialog->objectName().toStdString();
            dialog->hide();
        }
    }
}

TEST_F(PromptTest, CursorDialogWritesTheFourSizes) {
    // Field 1 shows insert height (15 here), field 3 replace height and field 0 insert width, each
    // with a maximum of 99.
    ctx.caret = CaretSizes{99, 15, 99, 99};
    when_dialog_opens([](QWidget* dialog) {
        auto* d = qobject_cast<CursorDialog*>(dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Cursor size"));
        EXPECT_EQ(d->field(1)->value(), 15);
        EXPECT_EQ(d->field(0)->maximum(), 99);
        d->field(1)->setValue(40);
        d->field(3)->setValue(50);
        d->accept();
    });
    // Accepting stores the sizes both in `ctx.caret` and in the settings; insert width is written
    // as 99 even though it was not changed.
    EXPECT_TRUE(host.choose_caret_sizes());
    EXPECT_EQ(ctx.caret.insert_height, 40);
    EXPECT_EQ(ctx.caret.replace_height, 50);
    EXPECT_EQ(settings.read_dword(kKeyCursor, "InsertHeight"), 40u);
    EXPECT_EQ(settings.read_dword(kKeyCursor, "ReplaceHeight"), 50u);
    EXPECT_EQ(settings.read_dword(kKeyCursor, "InsertWidth"), 99u);

    // Escape throws away the change to field 0, so the call returns false and insert width stays
    // 99.
    when_dialog_opens([](QWidget* dialog) {
        qobject_cast<CursorDialog*>(dialog)->field(0)->setValue(1);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(host.choose_caret_sizes());
    EXPECT_EQ(ctx.caret.insert_width, 99);
}

TEST_F(PromptTest, BeepIsCounted) {
    // Each beep adds one to `ctx.beeps`: two calls give 2.
    host.beep();
    host.beep();
    EXPECT_EQ(ctx.beeps, 2);
}

} // namespace
} // namespace ko::frontend
