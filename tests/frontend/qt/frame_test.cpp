/*
 * Drives FrameWindow, the main window that holds text children in an MDI area, against FakeLink
 * and in-memory settings. The tests cover the text and hex menu layouts and their ids, and
 * enabling and check marks taken from the link's menu states. They also check that menu choices
 * turn into pending engine commands in ctx.input.keys. Further tests cover the status bar, the
 * recent-file and window lists, closing with refusal or cancellation, child placement, the font
 * dialog, Alt keys, and saving and restoring placement. Each test gets a new 800 by 600 frame,
 * shown, whose context points at the fixture's settings and link.
 */
#include "frontend/qt/frame_window.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "engine/core/command_codes.hpp"
#include "fake_link.hpp"
#include "frontend/qt/recent_files.hpp"
#include "frontend/qt/text_child.hpp"

namespace ko::frontend {
namespace {

// Members are declared settings, link, ctx, frame, so destruction runs in reverse: the frame goes
// first, before the context and the objects it points at.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx.settings = &settings;
        ctx.link = &link;
        link.states.has_text = true;
        // The context is filled before the frame is made, and every frame in these tests is built
        // with false as its second argument.
        frame = std::make_unique<FrameWindow>(ctx, false);
        frame->resize(800, 600);
        frame->show();
    }
    // Gives the titles of the frame's top-level popups in order, with their mnemonic ampersands.
    QStringList popup_titles() const {
        QStringList titles;
        for (QMenu* m : frame->popups())
            titles << m->title();
        return titles;
    }

    MemorySettings settings;
    test::FakeLink link;
    FrontendContext ctx;
    std::unique_ptr<FrameWindow> frame;
};

TEST_F(FrameTest, TextMenuHasItsPopupsAndCommandIds) {
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ko"));
    EXPECT_EQ(popup_titles(), (QStringList{"&File", "E&dit", "Bl&ock", "Form&at", "M&isc", "Lear&n",
                                           "&Window", "&Help"}));
    struct Item {
        int id;
        const char* label;
    };
    // Each label includes any tab-separated key text, and each action must carry its own id as
    // data.
    const Item items[] = {
        {95, "&New ..."},
        {37, "&Close\tCtrl+F4"},
        {142, "E&xit\tAlt+F4"},
        {25, "Repl&ace ...\tCtrl+H"},
        {97, "Tra&nsfert"},
        {149, "Screen &Font ..."},
        {150, "&Cursor size ..."},
        {209, "&Cascade\tShift+F5"},
        {157, "Ignore &empty lines"},
        {211, "&About ko ..."},
        {86, "Save &As ..."},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.id);
        QAction* a = frame->action_for(item.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromLatin1(item.label));
        EXPECT_EQ(a->data().toInt(), item.id);
        EXPECT_TRUE(a->shortcut().isEmpty()); // keys go through the key tables
        EXPECT_TRUE(a->statusTip().isEmpty());
    }
    ASSERT_NE(frame->recent_menu(), nullptr);
    EXPECT_EQ(frame->recent_menu()->title(), QStringLiteral("R&ecent files"));
    EXPECT_EQ(frame->action_for(68), nullptr); // hex grouping is only in the hex menu
}

TEST_F(FrameTest, HexMenuReplacesTheTextMenu) {
    frame->use_hex_menu(true);
    EXPECT_EQ(popup_titles(),
              (QStringList{"&File", "E&dit", "Bl&ock", "Form&at", "M&isc", "&Window", "&Help"}));
    ASSERT_NE(frame->action_for(71), nullptr);
    EXPECT_EQ(frame->action_for(71)->text(), QStringLiteral("Group by &Quad word"));
    EXPECT_EQ(frame->action_for(95), nullptr);
    // Only 70 is listed, so after update_check_marks the hex grouping item 68 is unchecked and 70
    // is checked.
    link.states.checked = {70};
    frame->update_check_marks();
    EXPECT_FALSE(frame->action_for(68)->isChecked());
    EXPECT_TRUE(frame->action_for(70)->isChecked());
}

TEST_F(FrameTest, MenusOfTheKeyTablesAreBuiltWithTheFrame) {
    // The key tables give the menus their key texts; a frame made with them shows those
    // texts from the start, in the text menu and in the hex menu.
    keys::MenuModel model = keys::make_menu_model();
    // add_shortcut_text reports whether it placed the text. The model is changed before the frame
    // is built from it.
    ASSERT_TRUE(keys::add_shortcut_text(model.text, 95, "", "Ctrl+N"));
    ASSERT_TRUE(keys::add_shortcut_text(model.hex, 71, "", "Alt+8"));
    FrameWindow made(ctx, false, &model);
    ASSERT_NE(made.action_for(95), nullptr);
    EXPECT_EQ(made.action_for(95)->text(), QStringLiteral("&New ...\tCtrl+N"));
    // 71 belongs only to the hex menu, so the text menu a new frame starts with has no action for
    // it.
    EXPECT_EQ(made.action_for(71), nullptr);
    made.use_hex_menu(true);
    ASSERT_NE(made.action_for(71), nullptr);
    EXPECT_EQ(made.action_for(71)->text(), QStringLiteral("Group by &Quad word\tAlt+8"));
    // Without a model the built-in menus carry no key text of their own.
    EXPECT_EQ(frame->action_for(95)->text(), QStringLiteral("&New ..."));
}

TEST_F(FrameTest, MenuChoiceBecomesThePendingCommandOfTheEngine) {
    // Triggering the action leaves its id as the pending command, which take_menu_command reads
    // back.
    frame->action_for(engine::FINDSTR)->trigger();
    EXPECT_EQ(keys::take_menu_command(ctx.input.keys), engine::FINDSTR);
    frame->action_for(engine::SWITCH_WINDOW_I)->trigger();
    EXPECT_EQ(keys::take_menu_command(ctx.input.keys), engine::SWITCH_WINDOW_I);
    frame->action_for(kIdTileVertical)->trigger(); // the frame's own command
    EXPECT_EQ(keys::take_menu_command(ctx.input.keys), 0);
    // While the input is busy, a menu choice leaves no pending command.
    ctx.input.busy = true;
    frame->action_for(engine::FINDSTR)->trigger();
    EXPECT_EQ(keys::take_menu_command(ctx.input.keys), 0);
}

TEST_F(FrameTest, CheckMarksFollowTheEngine) {
    // update_check_marks takes the checked state from the link's list, so actions whose ids are
    // not listed end up unchecked.
    link.states.checked = {engine::SWITCH_WINDOW_I, engine::FORMAT_I};
    frame->update_check_marks();
    EXPECT_TRUE(frame->action_for(140)->isChecked());
    EXPECT_FALSE(frame->action_for(139)->isChecked());
    EXPECT_FALSE(frame->action_for(156)->isChecked());
    EXPECT_TRUE(frame->action_for(61)->isChecked());
    EXPECT_FALSE(frame->action_for(63)->isChecked());
}

TEST_F(FrameTest, MenuStatesWithAndWithoutText) {
    // With no marked block, CUTCLIP and BLOCK_Y go grey. can_undo enables MISC_U, while can_redo,
    // left false, keeps MISC_R off.
    link.states.block_marked = false;
    link.states.can_undo = true;
    frame->update_menu_states();
    EXPECT_FALSE(frame->action_for(engine::CUTCLIP)->isEnabled());
    EXPECT_FALSE(frame->action_for(engine::BLOCK_Y)->isEnabled());
    EXPECT_TRUE(frame->action_for(engine::MISC_U)->isEnabled());
    EXPECT_FALSE(frame->action_for(engine::MISC_R)->isEnabled());
    EXPECT_FALSE(frame->action_for(engine::WINDOW_T)->isEnabled());
    link.states.block_marked = true;
    frame->update_menu_states();
    EXPECT_TRUE(frame->action_for(engine::CUTCLIP)->isEnabled());

    // Without text only commands that need no open text stay enabled, such as new files, window
    // handling, exit and the font.
    link.states.has_text = false;
    frame->update_menu_states();
    for (int id : std::initializer_list<int>{engine::FILE_P, engine::WINDOW_N, kIdExit, kIdCloseAll,
                                             kIdCascade, kIdAbout, engine::FORMAT_F}) {
        EXPECT_TRUE(frame->action_for(id)->isEnabled()) << id;
    }
    for (int id : std::initializer_list<int>{engine::FILE_S, engine::BLOCK_B, engine::MISC_G,
                                             engine::LEARN_B, engine::SWITCH_WINDOW_L}) {
        EXPECT_FALSE(frame->action_for(id)->isEnabled()) << id;
    }
}

// An item is enabled only when something carries it out: the engine's table or the windows.
TEST_F(FrameTest, ItemsWithoutAHandlerAreNeverEnabled) {
    link.states.has_text = true;
    link.states.block_marked = true;
    link.states.can_undo = true;
    link.states.can_redo = true;
    link.states.transfer_possible = true;
    frame->update_menu_states();
    int items = 0;
    for (QMenu* popup : frame->findChildren<QMenu*>()) {
        for (QAction* a : popup->actions()) {
            if (a->isSeparator() || a->menu() || !a->data().isValid()) continue;
            ++items;
            // command_offered tells whether anything carries the id out. Actions for ids it
            // rejects must stay disabled, even with every state set as above.
            if (!command_offered(a->data().toInt())) {
                EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
            }
        }
    }
    EXPECT_GT(items, 40); // the whole text menu was walked
}

// A message wider than the bar loses the middle of the name it quotes: its start and the
// file's own name stay, and the whole message is still what the frame reports.
TEST_F(FrameTest, StatusBarShortensANameInTheMiddle) {
    const QString path = QStringLiteral("/home/someone/projects/editor/tests/data/example.txt");
    const QString message = QStringLiteral("Reading file \"") + path + QStringLiteral("\"");
    // Room for the message beside the key hint at the bar's right end.
    const auto* hint = frame->findChild<QLabel*>(QStringLiteral("key hint"));
    // The hint label shares the bar, so its width is added to leave about 260 pixels for the
    // message; the path is long enough not to fit in that.
    frame->resize(260 + (hint ? hint->sizeHint().width() : 0), 300);
    // Events are processed so that the resize reaches the layout before the message is set and
    // measured.
    QApplication::processEvents();
    frame->set_message(message);
    QApplication::processEvents();
    const QString shown = frame->message_label()->text();
    EXPECT_EQ(frame->message(), message);
    EXPECT_NE(shown, message);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Reading file \"/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("ample.txt\""))) << shown.toStdString();
    // U+2026 is the horizontal ellipsis that marks where the name was cut.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(frame->message_label()->fontMetrics().horizontalAdvance(shown),
              frame->message_label()->contentsRect().width());
    // Wide enough again, the message shows whole.
    frame->resize(900, 300);
    QApplication::processEvents();
    EXPECT_EQ(frame->message_label()->text(), message);
}

TEST_F(FrameTest, StatusBarShowsTheMessageLine) {
    frame->set_message(QStringLiteral("Line: 12    Col: 3   insert indent"));
    EXPECT_EQ(frame->message_label()->text(), QStringLiteral("Line: 12    Col: 3   insert indent"));
    EXPECT_EQ(frame->message(), frame->message_label()->text());
    EXPECT_TRUE(frame->statusBar()->isSizeGripEnabled());
    // Beside any message, the status bar names help, quitting and saving.
    const QLabel* hint = frame->statusBar()->findChild<QLabel*>(QStringLiteral("key hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().contains(QStringLiteral("Ctrl+Q quit"))) << hint->text().toStdString();
    EXPECT_TRUE(hint->text().contains(QStringLiteral("F1 help"))) << hint->text().toStdString();
}

TEST_F(FrameTest, RecentMenuListsTheStoredNamesWithTheirFileInData) {
    remember_recent_file(settings, "/tmp/one");
    // A name containing & checks that the label escapes it as &&, while triggering still passes
    // the raw name to open_recent.
    remember_recent_file(settings, "/tmp/r&d");
    frame->rebuild_recent_menu();
    const auto actions = frame->recent_menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    // The most recently remembered name comes first, with mnemonic &1 and data 1001.
    EXPECT_EQ(actions[0]->text(), QStringLiteral(" &1 /tmp/r&&d"));
    EXPECT_EQ(actions[0]->data().toInt(), 1001);
    EXPECT_EQ(actions[1]->text(), QStringLiteral(" &2 /tmp/one"));
    actions[0]->trigger();
    EXPECT_EQ(link.opened, std::vector<std::string>{"/tmp/r&d"});
}

TEST_F(FrameTest, WindowListNamesTheChildrenAndChecksTheActiveOne) {
    frame->create_text_child(QStringLiteral("/tmp/a"));
    frame->create_text_child(QStringLiteral("/tmp/b&c"));
    frame->rebuild_window_list();
    QStringList entries;
    QString checked;
    bool after_separator = false;
    for (QAction* a : frame->window_menu()->actions()) {
        // Window entries are recognised by a leading & followed by a digit.
        if (a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit()) {
            entries << a->text();
            if (a->isChecked()) checked = a->text();
            after_separator = true;
        }
    }
    EXPECT_TRUE(after_separator);
    EXPECT_EQ(entries, (QStringList{"&1 /tmp/a", "&2 /tmp/b&&c"}));
    // The child created last is the active one, so its entry is the checked one.
    EXPECT_EQ(checked, QStringLiteral("&2 /tmp/b&&c"));
}

TEST_F(FrameTest, ClosingTheFrameWhileAChildRefusesLeavesItOpen) {
    frame->create_text_child(QStringLiteral("/tmp/a"));
    link.allow_close = false;
    // While the link refuses, close() fails, the child stays and ctx.input.stop stays false. Once
    // closing is allowed, the frame closes, the child goes and stop is set.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(frame->mdi_area()->subWindowList().size(), 1);
    EXPECT_FALSE(ctx.input.stop);
    link.allow_close = true;
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(frame->mdi_area()->subWindowList().isEmpty());
    EXPECT_TRUE(ctx.input.stop);
}

// The engine's quit step answered with Escape: the host marks the frame close as cancelled.
class EscapingLink : public test::FakeLink {
  public:
    explicit EscapingLink(FrontendContext& ctx) : m_ctx(ctx) {}
    int asked = 0;
    bool quit_window(engine::ChildWindow*) override {
        ++asked;
        // Sets close_cancelled only during a frame close, and still reports that the window did
        // not close.
        if (m_ctx.input.frame_closing) m_ctx.input.close_cancelled = true;
        return false;
    }

  private:
    FrontendContext& m_ctx;
};

TEST_F(FrameTest, EscapeAtASaveQuestionKeepsTheOtherWindowsOpen) {
    EscapingLink escaping(ctx);
    escaping.states.has_text = true;
    ctx.link = &escaping;
    for (const char* name : {"/tmp/a", "/tmp/b", "/tmp/c"})
        frame->create_text_child(QString::fromLatin1(name));
    EXPECT_FALSE(frame->close());
    // The cancellation ends the walk over the children after the first question, so all three stay
    // open.
    EXPECT_EQ(escaping.asked, 1);
    EXPECT_EQ(frame->mdi_area()->subWindowList().size(), 3);
    EXPECT_FALSE(ctx.input.close_cancelled); // the next close asks again
    // close_frame_windows asks again from the start, which brings the count to two.
    EXPECT_FALSE(frame->close_frame_windows());
    EXPECT_EQ(escaping.asked, 2);
    // The fixture's link is put back so that ctx no longer points at the local link once that link
    // is destroyed.
    ctx.link = &link;
}

TEST_F(FrameTest, CloseAllAsksEveryChild) {
    frame->create_text_child(QStringLiteral("/tmp/a"));
    frame->create_text_child(QStringLiteral("/tmp/b"));
    // Close All asks each child through quit_window. Both agree, so both are recorded and removed.
    frame->run_command(kIdCloseAll);
    EXPECT_EQ(link.closed.size(), 2u);
    EXPECT_TRUE(frame->mdi_area()->subWindowList().isEmpty());
}

TEST_F(FrameTest, CloseCommandClosesOnlyTheActiveChild) {
    frame->create_text_child(QStringLiteral("/tmp/a"));
    TextChild* b = frame->create_text_child(QStringLiteral("/tmp/b"));
    // The child created last is active, so only b is asked.
    frame->run_command(kIdClose);
    ASSERT_EQ(link.closed.size(), 1u);
    EXPECT_EQ(link.closed[0], static_cast<engine::ChildWindow*>(b));
    EXPECT_EQ(frame->mdi_area()->subWindowList().size(), 1);
}

TEST_F(FrameTest, TilingStacksOrPlacesSideBySide) {
    frame->create_text_child(QStringLiteral("/tmp/a"));
    frame->create_text_child(QStringLiteral("/tmp/b"));
    const QRect area = frame->mdi_area()->viewport()->rect();
    // Horizontal tiling stacks the two windows: each takes the full width and the second starts
    // halfway down. For example, an area 500 high puts the second window's top at 250.
    frame->run_command(kIdTileHorizontal);
    auto subs = frame->mdi_area()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0]->geometry().width(), area.width());
    EXPECT_EQ(subs[1]->geometry().top(), area.height() / 2);
    // Vertical tiling places them side by side: each takes the full height and the second starts
    // halfway across.
    frame->run_command(kIdTileVertical);
    EXPECT_EQ(subs[0]->geometry().height(), area.height());
    EXPECT_EQ(subs[1]->geometry().left(), area.width() / 2);
}

TEST_F(FrameTest, NewWindowsCascadeInsideTheVisibleArea) {
    const QRect area = frame->mdi_area()->viewport()->rect();
    std::vector<QRect> placed;
    for (int i = 0; i < 6; ++i) {
        TextChild* child = frame->create_text_child(QStringLiteral("/tmp/c%1").arg(i));
        // Processing events lets the sub-window take its final geometry before it is read.
        QApplication::processEvents();
        placed.push_back(child->sub_window()->geometry());
        EXPECT_TRUE(area.contains(placed.back())) << i;
    }
    EXPECT_EQ(placed[0].topLeft(), area.topLeft());
    EXPECT_GT(placed[1].left(), placed[0].left()); // each one down and right of the last
    EXPECT_GT(placed[1].top(), placed[0].top());
    // Equal offsets between the first three windows show a fixed cascade step.
    EXPECT_EQ(placed[2].topLeft() - placed[1].topLeft(), placed[1].topLeft() - placed[0].topLeft());
    // The area needs no scrolling to show them.
    EXPECT_FALSE(frame->mdi_area()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(frame->mdi_area()->horizontalScrollBar()->isVisible());
}

// The font dialog starts on the font the windows show: confirmed as it opens, it leaves the
// font as it was (a face that is not installed is shown, and kept, as the face drawn instead;
// its upright style is not swapped for the slanted one listed first).
TEST_F(FrameTest, FontDialogConfirmedUnchangedKeepsTheFont) {
    for (const char* face : {"Courier New", "DejaVu Sans Mono"}) {
        SCOPED_TRACE(face);
        ScreenFontValues values;
        values.face_name = face;
        ctx.font_values = values;
        // The font is made from the values so that the dialog opens on what the windows use.
        // QFontInfo records the face actually drawn, which may differ from the requested one.
        ctx.font = make_screen_font(values);
        const QFontInfo shown(ctx.font);
        // Return in the modal font dialog confirms it without any change.
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                QTest::keyClick(dialog, Qt::Key_Return);
        });
        frame->screen_font_dialog();
        EXPECT_EQ(ctx.font_values.italic, 0);
        EXPECT_EQ(ctx.font_values.weight, 400);
        EXPECT_EQ(ctx.font_values.dec_point_size, 100);
        // The face drawn and its slant must match what was drawn before the dialog opened.
        EXPECT_EQ(QFontInfo(ctx.font).family().toStdString(), shown.family().toStdString());
        EXPECT_EQ(QFontInfo(ctx.font).italic(), shown.italic());
    }
}

TEST_F(FrameTest, AltLettersWithoutAWindowGoToTheEngineUnlessTheyOpenAMenu) {
    // No child window: the frame itself has the focus.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->setFocus();
    // Although &Help carries the letter H, Alt+H goes to the engine as code 'H' with alt set and
    // opens no popup.
    QTest::keyClick(frame.get(), Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr); // not the Help menu
    ASSERT_EQ(ctx.input.keys.events.size(), 1u);
    EXPECT_EQ(ctx.input.keys.events[0].code, 'H');
    EXPECT_TRUE(ctx.input.keys.events[0].alt);
    ctx.input.keys.events.clear();
    // Alt+F still opens the File menu, so no key event reaches the engine.
    QTest::keyClick(frame.get(), Qt::Key_F, Qt::AltModifier); // the File menu's letter
    EXPECT_TRUE(ctx.input.keys.events.empty());
    // Any popup left open is closed so that it cannot catch keys meant for later steps.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// A menu opened from the menu bar and closed with one Esc leaves the menu bar: the letters
// typed next are the text's, not the menus' mnemonics.
TEST_F(FrameTest, EscapeFromAMenuGivesTheKeysBackToTheText) {
    TextChild* child = frame->create_text_child(QStringLiteral("/tmp/a"));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    child->activate();
    QWindow* window = frame->windowHandle();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } openers[] = {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_W, Qt::AltModifier}};
    for (const auto& open : openers) {
        // Alt+F and Alt+W each open their popup; a single Escape must then leave the menu bar
        // entirely.
        QTest::keyClick(window, open.key, open.modifiers);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        ctx.input.keys.events.clear();
        for (const char c : std::string("qwerty")) {
            QTest::keyClick(window, static_cast<char>(c));
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c;
            // A popup opened by mistake is closed so that the remaining letters still reach the
            // text.
            if (QWidget* opened = QApplication::activePopupWidget()) opened->close();
        }
        std::string typed;
        for (const auto& event : ctx.input.keys.events)
            typed += static_cast<char>(event.code);
        EXPECT_EQ(typed, "qwerty");
    }
}

TEST_F(FrameTest, SubwindowSystemMenuOwnsNoShortcuts) {
    TextChild* child = frame->create_text_child(QStringLiteral("/tmp/a"));
    QMdiSubWindow* sub = child->sub_window();
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->systemMenu(), nullptr);
    // Shortcuts on the sub-window's system menu would take keys that are meant to go through the
    // key tables.
    for (QAction* a : sub->systemMenu()->actions())
        EXPECT_TRUE(a->shortcuts().isEmpty()) << a->text().toStdString();
}

TEST_F(FrameTest, ChildTitlesShowBracketsLiterally) {
    TextChild* child = frame->create_text_child(QStringLiteral("/tmp/x[*]y"));
    // Qt treats [*] in a window title as the modified marker; doubling it as [*][*] is how a
    // literal [*] is shown.
    EXPECT_EQ(child->sub_window()->windowTitle(), QStringLiteral("/tmp/x[*][*]y"));
}

TEST_F(FrameTest, PlacementGoesToTheRegistryAndComesBack) {
    frame->move(40, 50);
    frame->resize(640, 480);
    // The frame's size and show state are stored under kKeyFrame, and the child's show state under
    // kKeyChild.
    frame->save_placement();
    EXPECT_EQ(settings.read_dword(kKeyFrame, "width"), 640u);
    EXPECT_EQ(settings.read_dword(kKeyFrame, "height"), 480u);
    EXPECT_EQ(settings.read_dword(kKeyFrame, "Show"), 1u);
    EXPECT_EQ(settings.read_dword(kKeyChild, "Show"), 0u);

    FrameWindow second(ctx, false);
    // A second frame built on the same settings takes the stored size, while restore_placement
    // returns false.
    EXPECT_FALSE(second.restore_placement());
    EXPECT_EQ(second.size(), QSize(640, 480));
}

TEST_F(FrameTest, AnOffScreenRectangleIsNotUsed) {
    settings.write_dword(kKeyFrame, "left", 100000);
    settings.write_dword(kKeyFrame, "top", 100000);
    settings.write_dword(kKeyFrame, "width", 300);
    settings.write_dword(kKeyFrame, "height", 200);
    settings.write_dword(kKeyFrame, "Show", 2); // not maximised: counts as normal
    FrameWindow second(ctx, false);
    EXPECT_FALSE(second.restore_placement());
    // An origin at 100000 pixels lies off every screen, so the stored rectangle is not taken as
    // the normal rectangle.
    EXPECT_NE(second.normal_rect().left(), 100000);
}

} // namespace
} // namespace ko::frontend
