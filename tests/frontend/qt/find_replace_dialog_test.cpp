// The find/replace dialog: which controls the two kinds show, the options read back, the
// pattern menus inserting at the caret, F1, and the dialog run by the host for the engine.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "frontend/qt/find_replace_dialog.hpp"
#include "frontend/qt/qt_host.hpp"

namespace ko::frontend {
namespace {

// Finds a child by its object name, which the dialog sets to the control's number. EXPECT_NE
// records a failure without leaving the test, so the caller still receives a null pointer.
template <typename Widget = QWidget> Widget* control(QWidget* dialog, const char* id) {
    auto* widget = dialog->findChild<Widget*>(QString::fromLatin1(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// The search text is also the first history entry, so the combo shows it and holds exactly two
// entries.
engine::FindDialogFields find_fields() {
    engine::FindDialogFields f;
    f.search_text = "needle";
    f.history = {"needle", "older"};
    return f;
}

// Replace-kind fields built on the find ones. Regex is on, case is respected, the direction is -1
// and a block is marked, all of which the tests expect to find as checked controls.
engine::FindDialogFields replace_fields() {
    engine::FindDialogFields f = find_fields();
    f.replace = true;
    f.replacement_text = "thread";
    f.block_marked = true;
    f.replace_options = "?B";
    f.regex = true;
    f.ignore_case = false;
    f.direction = -1;
    return f;
}

TEST(FindReplaceDialog, FindShowsTheScopeAndHidesTheReplacement) {
    engine::FindDialogFields f = find_fields();
    f.window_open = false;
    FindReplaceDialog dialog(f, nullptr);
    // The dialog must be shown, because isVisible is false for every widget of a window that was
    // never shown; without this the hidden-control checks would pass for any layout.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(control<QAbstractButton>(&dialog, "1011")->text(), QStringLiteral("Find"));
    EXPECT_FALSE(control(&dialog, "1005")->isVisible());
    EXPECT_FALSE(control(&dialog, "1026")->isVisible());
    EXPECT_FALSE(control(&dialog, "1018")->isVisible());
    EXPECT_TRUE(control(&dialog, "1035")->isVisible());
    // Without a text window only "Find in files" can be chosen.
    EXPECT_FALSE(control(&dialog, "1020")->isEnabled());
    EXPECT_FALSE(control(&dialog, "1023")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>(&dialog, "1019")->isChecked());
    EXPECT_EQ(control<QComboBox>(&dialog, "1004")->currentText(), QStringLiteral("needle"));
    EXPECT_EQ(control<QComboBox>(&dialog, "1004")->count(), 2);
    EXPECT_EQ(dialog.fields().scope, 2);
}

TEST(FindReplaceDialog, ReplaceReadsAndGivesBackItsOptions) {
    FindReplaceDialog dialog(replace_fields(), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Replace"));
    EXPECT_FALSE(control(&dialog, "1035")->isVisible());
    EXPECT_TRUE(control<QRadioButton>(&dialog, "1015")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(&dialog, "1017")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(&dialog, "1007")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(&dialog, "1008")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&dialog, "1009")->isChecked());

    // Each change must reach fields(). The options string becomes "*B", word match and ignore case
    // turn on, and the direction goes from -1 to 1, while the search text stays untouched.
    control<QRadioButton>(&dialog, "1014")->setChecked(true);
    control<QCheckBox>(&dialog, "1006")->setChecked(true);
    control<QCheckBox>(&dialog, "1007")->setChecked(false);
    control<QRadioButton>(&dialog, "1010")->setChecked(true);
    control<QComboBox>(&dialog, "1005")->setEditText(QStringLiteral("rope"));
    const engine::FindDialogFields f = dialog.fields();
    EXPECT_EQ(f.replace_options, "*B");
    EXPECT_TRUE(f.find_word);
    EXPECT_TRUE(f.ignore_case);
    EXPECT_EQ(f.direction, 1);
    EXPECT_EQ(f.replacement_text, "rope");
    EXPECT_EQ(f.search_text, "needle");
}

// A mnemonic picks its option at once: Return pressed right behind Alt+A replaces all, and
// Alt+W checks Match Word before the Return that follows it, however fast they come (a
// button's own mnemonic would only press it for a moment and take the option later).
TEST(FindReplaceDialog, MnemonicTakesEffectBeforeTheReturnBehindIt) {
    // Each case gives the Alt letter, the options string expected right after it and the word flag
    // expected right after it; Alt+O leaves only "B".
    const struct {
        Qt::Key key;
        const char* expected_options;
        bool expected_word;
    } cases[] = {
        {Qt::Key_A, "*B", false},
        {Qt::Key_L, "?B", false},
        {Qt::Key_O, "B", false},
        {Qt::Key_W, "?B", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        engine::FindDialogFields f = replace_fields();
        // The L case starts from "*B" so that its key visibly changes the options to "?B". The
        // other cases start from "?B".
        f.replace_options = c.key == Qt::Key_L ? "*B" : "?B";
        FindReplaceDialog dialog(f, nullptr);
        dialog.show();
        dialog.activateWindow();
        // Key clicks need the dialog to be the active window. Waiting keeps the keys from arriving
        // before activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QWidget* field = control<QComboBox>(&dialog, "1004");
        field->setFocus();
        QTest::keyClick(field, c.key, Qt::AltModifier);
        EXPECT_EQ(dialog.fields().replace_options, c.expected_options);
        EXPECT_EQ(dialog.fields().find_word, c.expected_word);
        // Return goes to whichever widget holds focus after the mnemonic. It must accept the
        // dialog without undoing the option just chosen.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.fields().replace_options, c.expected_options);
    }
}

TEST(FindReplaceDialog, BlockOptionNeedsAMarkedBlock) {
    engine::FindDialogFields f = replace_fields();
    f.block_marked = false;
    FindReplaceDialog dialog(f, nullptr);
    // No show() is needed here, since enabled and checked states hold on hidden widgets too.
    auto* block = control<QCheckBox>(&dialog, "1017");
    EXPECT_FALSE(block->isEnabled());
    EXPECT_FALSE(block->isChecked());
    // Without a marked block the options lose their trailing "B", although the fields asked for
    // "?B".
    EXPECT_EQ(dialog.fields().replace_options, "?");
}

TEST(FindReplaceDialog, PatternMenusFollowTheKind) {
    FindReplaceDialog dialog(replace_fields(), nullptr);
    QMenu* search_menu = dialog.make_pieces_menu(false, &dialog);
    QMenu* replace_menu = dialog.make_pieces_menu(true, &dialog);
    EXPECT_EQ(search_menu->actions().front()->text(), QStringLiteral("Any Character"));
    EXPECT_EQ(replace_menu->actions().front()->text(), QStringLiteral("Found expression"));
    // Once regex is off, both kinds share the same 11 literal entries in place of the pattern and
    // back-reference entries checked above.
    control<QCheckBox>(&dialog, "1008")->setChecked(false);
    for (bool replacement : {false, true}) {
        QMenu* menu = dialog.make_pieces_menu(replacement, &dialog);
        EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Carriage return (hex 0d)"));
        EXPECT_EQ(menu->actions().size(), 11);
    }
}

TEST(FindReplaceDialog, PiecesGoInAtTheCaret) {
    engine::FindDialogFields f = replace_fields();
    f.search_text.clear();
    FindReplaceDialog dialog(f, nullptr);
    dialog.show();
    QLineEdit* edit = dialog.text_field(false)->lineEdit();
    dialog.insert_piece(false, 40079); // Letters, in an empty field
    EXPECT_EQ(edit->text(), QStringLiteral("[[:alpha:]]"));
    EXPECT_EQ(edit->cursorPosition(), 11);
    edit->setText(QStringLiteral("x[a-"));
    edit->setCursorPosition(4);
    // The caret sits after "x[a-", inside an open bracket expression, so the piece goes in without
    // its outer brackets.
    dialog.insert_piece(false, 40079);
    EXPECT_EQ(edit->text(), QStringLiteral("x[a-[:alpha:]"));
    edit->setText(QStringLiteral("ab"));
    edit->setCursorPosition(1);
    // The piece goes in at caret 1 and leaves the caret between the parentheses, at 2.
    dialog.insert_piece(false, 40075); // Group
    EXPECT_EQ(edit->text(), QStringLiteral("a()b"));
    EXPECT_EQ(edit->cursorPosition(), 2);
    // A selection is replaced; the replacement field keeps its own.
    QLineEdit* replacement = dialog.text_field(true)->lineEdit();
    // Selecting all six characters of "thread" makes the piece replace them rather than be
    // inserted beside them.
    replacement->setSelection(0, 6);
    dialog.insert_piece(true, 40093); // 2nd group
    EXPECT_EQ(replacement->text(), QStringLiteral("\\2"));
    EXPECT_EQ(edit->text(), QStringLiteral("a()b"));
}

TEST(FindReplaceDialog, PatternButtonOpensTheMenuAndInserts) {
    engine::FindDialogFields f = find_fields();
    f.regex = true;
    f.search_text = "a";
    FindReplaceDialog dialog(f, nullptr);
    dialog.show();
    QLineEdit* edit = dialog.text_field(false)->lineEdit();
    edit->setCursorPosition(1);
    // The zero timer fires inside the popup's own event loop, which click() starts, so the open
    // menu can be found here. Closing the menu when no entry matches lets click() return.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == 40071) { // 1 or more matches
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    dialog.pieces_button(false)->click();
    // With the caret after "a", the chosen entry adds "+" at the caret.
    EXPECT_EQ(edit->text(), QStringLiteral("a+"));
}

TEST(FindReplaceDialog, F1OnAFieldAsksForTheTopicOfTheKind) {
    FindReplaceDialog dialog(find_fields(), nullptr);
    dialog.show();
    QSignalSpy spy(&dialog, &FindReplaceDialog::help_requested);
    // F1 is pressed once before regex is turned on and once after. Each press emits help_requested
    // with the topic for the current kind of text.
    QTest::keyClick(dialog.text_field(false)->lineEdit(), Qt::Key_F1);
    control<QCheckBox>(&dialog, "1008")->setChecked(true);
    QTest::keyClick(dialog.text_field(false)->lineEdit(), Qt::Key_F1);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("searchstring.htm"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("regExp.htm"));
}

// A text typed into a field stays as typed, letter case included, also when the history holds
// it in other letters; Enter in a field runs the dialog with it.
TEST(FindReplaceDialog, TypedTextsKeepTheirLetterCase) {
    engine::FindDialogFields f = find_fields();
    f.replace = true;
    f.search_text.clear();
    f.replacement_text.clear();
    f.history = {"Foo", "QQ", "bar"};
    struct Case {
        const char* search;
        const char* replacement;
    };
    // Each case types a text close to a history entry: one differing only in letter case, the
    // reverse pairing, and a prefix. The texts must come back exactly as typed.
    for (const Case c : {Case{"foo", "qq"}, Case{"QQ", "FOO"}, Case{"fo", "q"}}) {
        FindReplaceDialog dialog(f, nullptr);
        dialog.show();
        QLineEdit* search = dialog.text_field(false)->lineEdit();
        QLineEdit* replacement = dialog.text_field(true)->lineEdit();
        QTest::keyClicks(search, QString::fromLatin1(c.search));
        QTest::keyClick(search, Qt::Key_Return);
        QTest::keyClicks(replacement, QString::fromLatin1(c.replacement));
        QTest::keyClick(replacement, Qt::Key_Return);
        // fields() is read after both Returns, so the typed texts must survive the dialog being
        // run from the search field first.
        EXPECT_EQ(dialog.fields().search_text, c.search);
        EXPECT_EQ(dialog.fields().replacement_text, c.replacement);
    }
}

TEST(FindReplaceDialog, HostRunsTheDialogForTheEngine) {
    // ask_find runs the dialog modally, so the edits are made from a zero timer that fires once
    // the modal loop is running.
    FrontendContext ctx;
    QWidget frame;
    QtHost host(ctx, &frame);
    engine::FindDialogFields f = find_fields();
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        control<QComboBox>(dialog, "1004")->setEditText(QStringLiteral("pin"));
        control<QCheckBox>(dialog, "1006")->setChecked(true);
        control<QAbstractButton>(dialog, "1011")->click();
    });
    // Confirmed: the dialog's edits are written back into f.
    EXPECT_EQ(host.ask_find(f), engine::kPromptConfirmed);
    EXPECT_EQ(f.search_text, "pin");
    EXPECT_TRUE(f.find_word);
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        control<QComboBox>(dialog, "1004")->setEditText(QStringLiteral("other"));
        // Control "2" closes without confirming, so f keeps "pin" even though "other" was typed.
        control<QAbstractButton>(dialog, "2")->click();
    });
    EXPECT_EQ(host.ask_find(f), engine::kPromptCancelled);
    EXPECT_EQ(f.search_text, "pin");
}

} // namespace
} // namespace ko::frontend
