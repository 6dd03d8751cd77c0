// The result window and the find-in-files dialog: rows with their hits as item data, Save
// waiting for the end, a double-click handed to the engine as a command, the stop on close;
// the dialog's directory browser text, its refusal of an empty field, and the find dialog
// asking for it when finding in files.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "frontend/qt/find_files_dialog.hpp"
#include "frontend/qt/find_replace_dialog.hpp"
#include "frontend/qt/frontend_context.hpp"
#include "frontend/qt/match_list_window.hpp"

namespace ko::frontend {
namespace {

std::shared_ptr<engine::MatchList> files_list() {
    auto list = std::make_shared<engine::MatchList>(engine::MatchListKind::files, "ab", "", 0, 0);
    engine::FileMatches matches;
    matches.path = "/tmp/caf\xc3\xa9/x(2):y.c"; // a UTF-8 name with "(" and "):" in it
    matches.entries.push_back({{}, 7, "ab \xe9 ab", {{0, 2}, {5, 2}}});
    list->add_file(std::move(matches));
    return list;
}

TEST(MatchListWindow, RowsCarryTheirHitsAndSaveWaitsForTheEnd) {
    engine::reset_engine();
    FrontendContext ctx;
    auto list = files_list();
    // Allocated with new and no parent; it is shown so that the double-click below lands on a
    // visible viewport.
    auto* window = new MatchListWindow(list, ctx, nullptr);
    window->show();
    // The title counts the entries, with " ..." while the search runs.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Search for \"ab\" ... (1)"));
    QAbstractItemModel* model = window->view()->model();
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex row = model->index(0, 0);
    // The row text is the path, then the line number in parentheses, then a colon, then the line's
    // text.
    const QString prefix = QString::fromUtf8("/tmp/caf\xc3\xa9/x(2):y.c(7):");
    EXPECT_EQ(row.data().toString(), prefix + QString::fromUtf8("ab \xc3\xa9 ab"));
    const QVariantList hits = row.data(MatchListModel::HitsRole).toList();
    ASSERT_EQ(hits.size(), 2);
    // The hits count characters of the shown text, the path's UTF-8 taken as characters.
    EXPECT_EQ(hits[0].toPoint(), QPoint(static_cast<int>(prefix.size()), 2));
    EXPECT_EQ(hits[1].toPoint(), QPoint(static_cast<int>(prefix.size()) + 5, 2));
    EXPECT_FALSE(window->save_button()->isEnabled());
    // Finishing the list alone does not update the window; follow() pulls the new state in, and
    // only then do Save and the title change.
    list->finish();
    window->follow();
    EXPECT_TRUE(window->save_button()->isEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Search for \"ab\" (1)"));

    // A double-click is handed over 100 ms later: the entry, then its command.
    const QRect cell = window->view()->visualRect(row);
    QTest::mouseDClick(window->view()->viewport(), Qt::LeftButton, {}, cell.center());
    // Right after the click the command is still 0, which shows that the hand-over is delayed.
    // QTRY then keeps the event loop running for up to 1000 ms until MATCH_CHOOSE appears.
    EXPECT_EQ(ctx.input.keys.pending_menu_command, 0);
    QTRY_COMPARE_WITH_TIMEOUT(ctx.input.keys.pending_menu_command,
                              static_cast<int>(engine::MATCH_CHOOSE), 1000);
    EXPECT_EQ(engine::engine().match_action.list, list);
    EXPECT_EQ(engine::engine().match_action.index, 0u);

    // Cleared, so that the check after the Save click sees only the command that Save sets.
    ctx.input.keys.pending_menu_command = 0;
    window->save_button()->click();
    EXPECT_EQ(ctx.input.keys.pending_menu_command, static_cast<int>(engine::MATCH_SAVE));
    window->close();
    EXPECT_TRUE(list->stop_requested());
    engine::reset_engine();
}

// With the list_all kind a row shows the line number and the line text, with no path. Lines added
// since the last follow() all arrive at the next one: two add_line calls, then one follow, bring
// the count from 1 to 3.
TEST(MatchListWindow, NewRowsAppearWhileTheSearchRuns) {
    FrontendContext ctx;
    auto list =
        std::make_shared<engine::MatchList>(engine::MatchListKind::list_all, "x", "f", 1, 100);
    MatchListWindow window(list, ctx, nullptr);
    EXPECT_EQ(window.view()->model()->rowCount(), 0);
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" ... (0)")));
    list->add_line(42, "x", {{0, 1}});
    window.follow();
    ASSERT_EQ(window.view()->model()->rowCount(), 1);
    EXPECT_EQ(window.view()->model()->index(0, 0).data().toString(), QStringLiteral(" 42: x"));
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" ... (1)")));
    list->add_line(43, "x", {{0, 1}});
    list->add_line(44, "x", {{0, 1}});
    window.follow();
    EXPECT_EQ(window.view()->model()->rowCount(), 3);
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" ... (3)")));
    list->finish();
}

TEST(MatchListWindow, EscStopsTheSearchAndClosesTheWindow) {
    FrontendContext ctx;
    auto list = std::make_shared<engine::MatchList>(engine::MatchListKind::files, "x", "", 0, 0);
    // QPointer becomes null once the window is deleted, which is how the test observes the
    // deletion.
    QPointer<MatchListWindow> window = new MatchListWindow(list, ctx, nullptr);
    window->show();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(list->stop_requested());
    // Closing only schedules the deletion; posting the pending DeferredDelete events here runs it
    // before the null check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    list->finish();
}

TEST(FindFilesDialog, BrowsedFoldersAreAddedBehindACommaAndEmptyFieldsRefused) {
    engine::FindDialogFields f;
    f.file_types = "*.c";
    f.directories = "src";
    f.subdirectories = true;
    FindFilesDialog dialog(f, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find in files"));
    // The browsed folder is joined to "src" with a comma. After "a;" it is appended directly,
    // because the field already ends with a separator.
    dialog.add_directory(QStringLiteral("/usr/include"));
    EXPECT_EQ(dialog.directories_field()->text(), QStringLiteral("src,/usr/include"));
    dialog.directories_field()->setText(QStringLiteral("a;"));
    dialog.add_directory(QStringLiteral("/b"));
    EXPECT_EQ(dialog.directories_field()->text(), QStringLiteral("a;/b"));

    // A types field holding only spaces counts as empty.
    dialog.types_field()->setText(QStringLiteral("  "));
    QString shown;
    // accept() opens a modal message box. The zero-delay timer fires inside that box's event loop,
    // reads its text and closes it, so the test does not block.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->accept();
    });
    dialog.accept();
    EXPECT_EQ(shown, QStringLiteral("Fields files/file types and directories must be entered"));
    // The refusal leaves the dialog unaccepted. After the field is corrected, a second accept()
    // succeeds, and fields() returns the edited values together with the cleared checkbox.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.types_field()->setText(QStringLiteral("*.h"));
    dialog.subdirectories_box()->setChecked(false);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const engine::FindDialogFields chosen = dialog.fields();
    EXPECT_EQ(chosen.file_types, "*.h");
    EXPECT_EQ(chosen.directories, "a;/b");
    EXPECT_FALSE(chosen.subdirectories);
}

TEST(FindFilesDialog, F1OverAFieldShowsItsTip) {
    engine::FindDialogFields f;
    FindFilesDialog dialog(f, nullptr);
    dialog.show();
    QTest::keyClick(dialog.directories_field(), Qt::Key_F1);
    bool shown = false;
    // The What's This popup is a separate top-level widget, so it is found by its class name among
    // the visible top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() &&
            QString::fromLatin1(widget->metaObject()->className()) == "QWhatsThat")
            shown = true;
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialog.directories_field()->whatsThis().startsWith(
        QStringLiteral("One or more subdirectories separated by a , or ;")));
}

TEST(FindFilesDialog, TheFindDialogAsksForItWhenFindingInFiles) {
    engine::FindDialogFields f;
    f.search_text = "needle";
    // With scope 2, accepting the find dialog hands a FindFilesDialog to open_find_files before
    // the find dialog can close.
    f.scope = 2;
    f.file_types = "*";
    f.directories = ".";
    FindReplaceDialog dialog(f, nullptr);
    int asked = 0;
    dialog.open_find_files = [&asked](FindFilesDialog& files) {
        // The first time cancelled: the find dialog stays open.
        QTimer::singleShot(0, [&files, &asked] {
            if (asked++ == 0) {
                files.reject();
                return;
            }
            files.types_field()->setText(QStringLiteral("*.txt"));
            files.accept();
        });
    };
    dialog.accept();
    EXPECT_EQ(asked, 1);
    // The cancelled files dialog leaves the find dialog rejected. The second round accepts it, and
    // the find dialog then takes the files dialog's types while keeping its scope.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.accept();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.fields().file_types, "*.txt");
    EXPECT_EQ(dialog.fields().scope, 2);
}

} // namespace
} // namespace ko::frontend
