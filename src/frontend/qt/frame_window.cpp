#include "frontend/qt/frame_window.hpp"
#include "frontend/qt/message_label.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/core/engine_state.hpp"
#include "frontend/qt/hex_child.hpp"
#include "frontend/qt/key_translate.hpp"
#include "frontend/qt/recent_files.hpp"
#include "frontend/qt/text_child.hpp"
#include "keys/hex_command_table.hpp"

namespace ko::frontend {
namespace {

constexpr std::uint32_t kShowNormal = 1;
constexpr std::uint32_t kShowMaximized = 3;
constexpr int kListedWindows = 9;

// Commands that still work when no window holds a text (their rows say so), and the frame's
// own IDs.
bool usable_without_text(int id) {
    if (!is_engine_menu_command(id)) return true;
    const engine::CommandRow* row = engine::find_any_command(id);
    return row && row->without_list;
}

bool clipboard_has_text() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

FrameWindow::FrameWindow(FrontendContext& ctx, bool hex_mode, const keys::MenuModel* model,
                         QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_hex(hex_mode),
      m_text_layout(model ? menu_layout_from(model->text) : text_menu_layout()),
      m_hex_layout(model ? menu_layout_from(model->hex) : hex_menu_layout()) {
    setObjectName(QStringLiteral("ko Frame"));
    setWindowTitle(QStringLiteral("ko"));
    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &FrameWindow::on_subwindow_activated);

    m_message = new MessageLabel(this);
    statusBar()->setSizeGripEnabled(true);
    statusBar()->addWidget(m_message, 1);
    // The way out and to help stay in sight whatever the message line says: the frame's own
    // Ctrl+Q, and the shipped keys of help and saving.
    auto* hint = new QLabel(tr("F1 help  Ctrl+Q quit  Ctrl+S save"), this);
    hint->setObjectName(QStringLiteral("key hint"));
    hint->setEnabled(false);
    statusBar()->addPermanentWidget(hint);

    set_menus(hex_mode ? m_hex_layout : m_text_layout);

    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_H), engine::REPLSTR);
    // The keys a desktop user knows: quitting asks each changed text as Exit does, and
    // Ctrl+Shift+Z redoes beside Ctrl+Z's undo (the key file cannot tell it from Ctrl+Z).
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), kIdExit);
    add_shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), engine::MISC_R);
    add_shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5), kIdCascade);
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), kIdClose);
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6), this);
    connect(next, &QShortcut::activated, m_mdi, &QMdiArea::activateNextSubWindow);
    auto* prev = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), this);
    connect(prev, &QShortcut::activated, m_mdi, &QMdiArea::activatePreviousSubWindow);
    m_normal = QRect(pos(), size());
#if QT_CONFIG(sessionmanager)
    // Logging out asks the windows as closing the frame does; a refusal cancels the logout.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!close_frame_windows()) manager.cancel();
    });
#endif
}

FrameWindow::~FrameWindow() {
    // The MDI area outlives this part of the frame while the widgets are torn down; it must
    // not call back into it.
    disconnect(m_mdi, nullptr, this, nullptr);
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        sub->removeEventFilter(this);
}

void FrameWindow::add_shortcut(const QKeySequence& keys, int id) {
    auto* sc = new QShortcut(keys, this);
    sc->setContext(Qt::WindowShortcut);
    connect(sc, &QShortcut::activated, this, [this, id] { run_command(id); });
}

// ---- menus -------------------------------------------------------------------------------

void FrameWindow::use_hex_menu(bool hex) {
    if (hex == m_hex) return;
    m_hex = hex;
    set_menus(hex ? m_hex_layout : m_text_layout);
}

void FrameWindow::set_menu_model(const keys::MenuModel& model) {
    m_text_layout = menu_layout_from(model.text);
    m_hex_layout = menu_layout_from(model.hex);
    set_menus(m_hex ? m_hex_layout : m_text_layout);
}

void FrameWindow::set_menus(const MenuBarLayout& layout) {
    menuBar()->clear();
    for (QMenu* m : m_popups)
        m->deleteLater();
    m_popups.clear();
    m_actions.clear();
    m_recent = nullptr;
    m_window_menu = nullptr;
    m_window_list.clear();
    for (const MenuPopupLayout& popup : layout) {
        auto* menu = new QMenu(QString::fromStdString(popup.title), this);
        for (const MenuItemLayout& item : popup.items) {
            switch (item.kind) {
            case MenuItemKind::separator:
                menu->addSeparator();
                break;
            case MenuItemKind::recent_files:
                m_recent = menu->addMenu(QString::fromStdString(item.label));
                connect(m_recent, &QMenu::aboutToShow, this, &FrameWindow::rebuild_recent_menu);
                break;
            case MenuItemKind::command: {
                QAction* a = menu->addAction(QString::fromStdString(item.label));
                a->setData(item.id);
                a->setStatusTip(QString());
                a->setCheckable(item.checkable);
                const int id = item.id;
                connect(a, &QAction::triggered, this, [this, id] { run_command(id); });
                m_actions[item.id] = a;
                break;
            }
            }
        }
        if (popup.window_list) {
            m_window_menu = menu;
            connect(menu, &QMenu::aboutToShow, this, &FrameWindow::rebuild_window_list);
        }
        connect(menu, &QMenu::aboutToShow, this, &FrameWindow::update_menu_states);
        // Esc in the popup leaves the menu bar too (eventFilter).
        menu->installEventFilter(this);
        menuBar()->addMenu(menu);
        m_popups.push_back(menu);
    }
    update_check_marks();
}

QAction* FrameWindow::action_for(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void FrameWindow::update_check_marks() {
    if (!m_ctx.link) return;
    const MenuStates s = m_ctx.link->menu_states();
    for (const auto& [id, action] : m_actions) {
        if (action->isCheckable())
            action->setChecked(std::find(s.checked.begin(), s.checked.end(), id) !=
                               s.checked.end());
    }
}

// A menu item is offered only when something carries it out: the engine's command table, or
// the windows themselves (their dialogs and window management).
bool command_offered(int id) {
    if (!is_engine_menu_command(id)) return true;
    const engine::CommandRow* row = engine::find_any_command(id);
    return row && (row->front_end || row->handler);
}

void FrameWindow::update_menu_states() {
    if (!m_ctx.link) return;
    const MenuStates s = m_ctx.link->menu_states();
    // While the hex editor runs, its items are those its command table takes.
    keys::CommandTable hex_table;
    if (s.hex_view)
        keys::build_hex_command_table(hex_table, s.hex_edit_allowed, s.hex_held_as_text);
    for (const auto& [id, action] : m_actions) {
        if (s.hex_view) {
            const bool engine_id = is_engine_menu_command(id);
            const engine::CommandRow* row = engine::find_any_command(id);
            const bool own_dialog = row && row->front_end;
            const bool taken = std::any_of(
                hex_table.entries.begin(), hex_table.entries.end(),
                [id](const keys::CommandEntry& e) { return e.second_key == 0 && e.result == id; });
            action->setEnabled(!engine_id || own_dialog || taken);
            continue;
        }
        if (!command_offered(id)) {
            action->setEnabled(false);
            continue;
        }
        // View mode refuses what changes the text, as its key table leaves those keys out.
        const engine::CommandRow* row = engine::find_any_command(id);
        if (!s.edit_allowed && row && row->changes_text && is_engine_menu_command(id)) {
            action->setEnabled(false);
            continue;
        }
        bool enabled = true;
        if (!s.has_text) {
            enabled = usable_without_text(id) && !(m_hex && id == engine::FINDSTR);
        } else {
            switch (id) {
            case engine::CUTCLIP:
            case engine::COPYCLIP:
            case engine::BLOCK_Y:
                enabled = s.block_marked;
                break;
            case engine::PASTECLIP:
                enabled = clipboard_has_text();
                break;
            case engine::WINDOW_T:
                enabled = s.transfer_possible;
                break;
            case engine::MISC_U:
            case engine::MISC_D:
                enabled = s.can_undo;
                break;
            case engine::MISC_R:
            case engine::MISC_E:
                enabled = s.can_redo;
                break;
            default:
                break;
            }
        }
        action->setEnabled(enabled);
    }
    if (m_recent) m_recent->setEnabled(true);
    update_check_marks();
}

void FrameWindow::rebuild_recent_menu() {
    if (!m_recent) return;
    m_recent->clear();
    if (!m_ctx.settings) return;
    const auto names = load_recent_files(*m_ctx.settings);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        QAction* a = m_recent->addAction(QString::fromStdString(recent_item_text(n, names[i])));
        a->setData(1000 + n);
        a->setProperty("fileName", QString::fromStdString(names[i]));
        a->setStatusTip(QString());
        const std::string name = names[i];
        connect(a, &QAction::triggered, this, [this, name] {
            if (!m_ctx.input.busy && m_ctx.link) m_ctx.link->open_recent(name);
        });
    }
}

void FrameWindow::rebuild_window_list() {
    if (!m_window_menu) return;
    for (QAction* a : m_window_list) {
        m_window_menu->removeAction(a);
        a->deleteLater();
    }
    m_window_list.clear();
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    if (subs.isEmpty()) return;
    m_window_list.push_back(m_window_menu->addSeparator());
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    for (int i = 0; i < subs.size() && i < kListedWindows; ++i) {
        QString title = subs[i]->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = m_window_menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title));
        a->setCheckable(true);
        a->setChecked(subs[i] == active);
        QMdiSubWindow* sub = subs[i];
        connect(a, &QAction::triggered, this, [this, sub] { m_mdi->setActiveSubWindow(sub); });
        m_window_list.push_back(a);
    }
    if (subs.size() > kListedWindows) {
        QAction* more = m_window_menu->addAction(QStringLiteral("&More Windows..."));
        connect(more, &QAction::triggered, this, [this] {
            QStringList titles;
            const auto all = m_mdi->subWindowList();
            for (QMdiSubWindow* s : all)
                titles << s->windowTitle();
            bool ok = false;
            const QString pick =
                QInputDialog::getItem(this, QStringLiteral("Select Window"),
                                      QStringLiteral("Select &window:"), titles, 0, false, &ok);
            const auto index = titles.indexOf(pick);
            if (ok && index >= 0) m_mdi->setActiveSubWindow(all[index]);
        });
        m_window_list.push_back(more);
    }
}

// ---- commands ----------------------------------------------------------------------------

void FrameWindow::run_command(int id) {
    if (m_ctx.input.busy) return;
    if (is_engine_menu_command(id)) {
        keys::post_menu_command(m_ctx.input.keys, id);
        return;
    }
    switch (id) {
    case kIdClose:
        if (m_hex_child) {
            close_hex_child();
            return;
        }
        if (QMdiSubWindow* sub = m_mdi->activeSubWindow()) {
            if (auto* child = qobject_cast<TextChild*>(sub->widget())) {
                if (child->close_request()) destroy_child(child);
            }
        }
        return;
    case kIdExit:
        close();
        return;
    case kIdCloseAll:
        close_all();
        return;
    case kIdTileHorizontal:
        tile(true);
        return;
    case kIdTileVertical:
        tile(false);
        return;
    case kIdCascade:
        m_mdi->cascadeSubWindows();
        return;
    case kIdArrangeIcons:
        arrange_icons();
        return;
    case kIdAbout:
        about_box();
        return;
    default:
        break;
    }
}

std::vector<TextChild*> FrameWindow::children() const {
    std::vector<TextChild*> out;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (auto* child = qobject_cast<TextChild*>(sub->widget())) out.push_back(child);
    }
    return out;
}

bool FrameWindow::close_hex_child() {
    if (!m_hex_child) return true;
    // The window goes once the hex editor has ended; the engine closes it then.
    return m_hex_child->close_request();
}

bool FrameWindow::close_all() {
    // The text windows wait for the hex editor: its loop runs on one of them.
    if (m_hex_child) {
        close_hex_child();
        return false;
    }
    bool all = true;
    for (TextChild* child : children()) {
        if (child->close_request())
            destroy_child(child);
        else
            all = false;
    }
    return all;
}

void FrameWindow::tile(bool horizontal) {
    std::vector<QMdiSubWindow*> open;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->isMinimized()) continue;
        if (sub->isMaximized()) sub->showNormal();
        open.push_back(sub);
    }
    if (open.empty()) return;
    QRect area = m_mdi->viewport()->rect();
    // Leave the row of minimised windows free, as the system does. The list is taken once:
    // each call makes a new one, and iterators of two lists must never meet.
    const QList<QMdiSubWindow*> all = m_mdi->subWindowList();
    const auto icon =
        std::find_if(all.begin(), all.end(), [](QMdiSubWindow* s) { return s->isMinimized(); });
    if (icon != all.end()) area.setBottom(area.bottom() - (*icon)->height());
    const int n = static_cast<int>(open.size());
    for (int i = 0; i < n; ++i) {
        QRect r;
        if (horizontal) {
            const int h = area.height() / n;
            r = QRect(area.left(), area.top() + i * h, area.width(), h);
        } else {
            const int w = area.width() / n;
            r = QRect(area.left() + i * w, area.top(), w, area.height());
        }
        open[static_cast<std::size_t>(i)]->setGeometry(r);
    }
}

void FrameWindow::arrange_icons() {
    const QRect area = m_mdi->viewport()->rect();
    int x = area.left();
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (!sub->isMinimized()) continue;
        const QSize s = sub->size();
        if (x > area.left() && x + s.width() > area.right()) x = area.left();
        sub->move(x, area.bottom() - s.height() + 1);
        x += s.width();
    }
}

void FrameWindow::about_box() {
    QDialog box(this);
    box.setWindowTitle(QStringLiteral("About ko"));
    auto* layout = new QVBoxLayout(&box);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(&box);
    icon->setPixmap(windowIcon().isNull()
                        ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)
                        : windowIcon().pixmap(32, 32));
    row->addWidget(icon);
    auto* text =
        new QLabel(QStringLiteral("ko 5.0 for Windows\nFull screen text and hex editor"), &box);
    row->addWidget(text, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.exec();
}

void FrameWindow::screen_font_dialog() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, drawn_font(m_ctx.font), this,
                                              QStringLiteral("Font"), QFontDialog::MonospacedFonts);
    if (!ok) return;
    m_ctx.font_values = font_values_from(chosen, m_ctx.font_values);
    if (m_ctx.settings) write_screen_font(*m_ctx.settings, m_ctx.font_values);
    m_ctx.font = make_screen_font(m_ctx.font_values);
    ++m_ctx.font_serial;
    // New cells: every window tells the engine its rows and columns again.
    for (TextChild* child : children()) {
        child->report_size();
        child->request_repaint(true);
    }
    if (m_hex_child) m_hex_child->request_repaint();
    emit font_changed();
}

// ---- children ----------------------------------------------------------------------------

QMdiSubWindow* FrameWindow::add_child_window(QWidget* child, const QString& class_name) {
    QMdiSubWindow* sub = m_mdi->addSubWindow(child);
    sub->setObjectName(class_name);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    // The system menu's standard shortcuts (Ctrl+W among them) belong to the key tables.
    if (QMenu* system = sub->systemMenu()) {
        for (QAction* a : system->actions())
            a->setShortcuts({});
    }
    sub->installEventFilter(this);
    return sub;
}

void FrameWindow::show_child_window(QMdiSubWindow* sub) {
    if (m_ctx.child_maximized) {
        sub->showMaximized();
        return;
    }
    // A new window takes most of the area, as windows opened at the default size do, one
    // title bar below and right of the active window, and back at the top left when that
    // would leave the visible area.
    QMdiSubWindow* previous = m_mdi->activeSubWindow();
    const QSize area = m_mdi->viewport()->size();
    const QSize size(std::max(300, area.width() * 3 / 4), std::max(200, area.height() * 3 / 4));
    sub->resize(size);
    sub->show();
    sub->move(cascade_position(previous, sub->size()));
}

TextChild* FrameWindow::create_text_child(const QString& title) {
    auto* child = new TextChild(m_ctx);
    QMdiSubWindow* sub = add_child_window(child, QStringLiteral("ko ASCII Child"));
    child->set_title(QFile::encodeName(title).toStdString());
    show_child_window(sub);
    child->activate();
    return child;
}

QPoint FrameWindow::cascade_position(QMdiSubWindow* previous, const QSize& size) const {
    const QRect area = m_mdi->viewport()->rect();
    if (!previous || previous->isMinimized() || previous->isMaximized()) return area.topLeft();
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, previous);
    const QPoint next = previous->pos() + QPoint(step, step);
    if (!area.contains(QRect(next, size))) return area.topLeft();
    return next;
}

void FrameWindow::destroy_child(TextChild* child) {
    if (!child) return;
    child->mark_closing();
    QMdiSubWindow* sub = child->sub_window();
    if (!sub || sub->property("koRemoved").toBool()) return;
    sub->setProperty("koRemoved", true);
    remove_sub_window(sub);
    if (m_mdi->subWindowList().isEmpty()) setFocus(Qt::OtherFocusReason);
}

void FrameWindow::remove_sub_window(QMdiSubWindow* sub) {
    sub->removeEventFilter(this);
    // The engine is in the middle of closing its record: the window the area activates in
    // place of this one must not switch the engine's records under it. The engine makes
    // its next window current itself.
    const bool was = m_ctx.engine_activating;
    m_ctx.engine_activating = true;
    sub->hide();
    m_mdi->removeSubWindow(sub);
    m_ctx.engine_activating = was;
    sub->deleteLater();
}

HexChild* FrameWindow::create_hex_child(const QString& title) {
    destroy_hex_child();
    auto* child = new HexChild(m_ctx);
    QMdiSubWindow* sub = add_child_window(child, QStringLiteral("ko HEX Child"));
    child->set_title(title);
    m_hex_child = child;
    m_close_after_hex = false;
    m_ctx.hex_wheel = [child](int delta) { child->wheel_by(delta); };
    show_child_window(sub);
    child->activate();
    return child;
}

void FrameWindow::destroy_hex_child() {
    HexChild* child = std::exchange(m_hex_child, nullptr);
    if (!child) return;
    m_ctx.hex_wheel = nullptr;
    child->mark_closing();
    QMdiSubWindow* sub = child->sub_window();
    if (sub) {
        remove_sub_window(sub);
    } else {
        child->deleteLater();
    }
    // The text the hex editor worked on has the keys again.
    if (engine::current_record() != 0) {
        if (auto* text = dynamic_cast<TextChild*>(engine::current_window_record().child))
            text->activate();
    }
    if (m_mdi->subWindowList().isEmpty()) setFocus(Qt::OtherFocusReason);
    if (std::exchange(m_close_after_hex, false))
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void FrameWindow::on_subwindow_activated(QMdiSubWindow* sub) {
    if (!sub || m_ctx.engine_activating || m_ctx.input.busy || !m_ctx.link) return;
    // The hex editor keeps the engine on its window until it ends.
    if (m_hex_child) return;
    auto* child = qobject_cast<TextChild*>(sub->widget());
    if (child && !child->closing()) m_ctx.link->activated(child);
}

bool FrameWindow::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // With no window holding the focus, the Alt+letters the engine takes must not reach
        // the menu bar's mnemonics (Alt+H is a key, not the Help menu).
        auto* ke = static_cast<QKeyEvent*>(event);
        if (alt_key_for_engine(ke->key(), ke->modifiers())) {
            event->accept();
            return true;
        }
    }
    return QMainWindow::event(event);
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        std::find(m_popups.begin(), m_popups.end(), watched) != m_popups.end()) {
        // The popup closes as usual; then the menu bar, which would stay in its keyboard
        // mode and take the next letters as mnemonics, gives the keys back to the text.
        QMetaObject::invokeMethod(this, &FrameWindow::leave_menu_bar, Qt::QueuedConnection);
        return false;
    }
    if (event->type() == QEvent::Close) {
        auto* sub = qobject_cast<QMdiSubWindow*>(watched);
        if (sub && m_hex_child && sub->widget() == m_hex_child) {
            event->ignore();
            close_hex_child();
            return true;
        }
        auto* child = sub ? qobject_cast<TextChild*>(sub->widget()) : nullptr;
        if (child) {
            // The engine's quit step decides; the subwindow goes away through destroy_child.
            // While the hex editor runs on a text, the text stays.
            event->ignore();
            if (!m_hex_child && child->close_request()) destroy_child(child);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrameWindow::leave_menu_bar() {
    // Another menu opened meanwhile (Left or Right in the menu bar) keeps the menu bar.
    if (QApplication::activePopupWidget()) return;
    QWidget* bar = menuBar();
    if (!bar->hasFocus() && !bar->isAncestorOf(QApplication::focusWidget())) return;
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    QWidget* target = sub && sub->widget() ? sub->widget() : static_cast<QWidget*>(this);
    // Losing the focus ends the menu bar's keyboard mode.
    target->setFocus(Qt::OtherFocusReason);
}

// ---- frame events ------------------------------------------------------------------------

void FrameWindow::set_message(const QString& text) {
    m_message->set_message(text);
}

QString FrameWindow::message() const {
    return m_message->message();
}

bool FrameWindow::close_frame_windows() {
    if (m_ctx.input.busy) return false;
    m_ctx.input.frame_closing = true;
    m_ctx.input.close_cancelled = false;
    // The hex editor ends first; the frame's close is taken up again when its window goes.
    if (m_hex_child && close_hex_child()) m_close_after_hex = true;
    close_all();
    m_ctx.input.frame_closing = false;
    m_ctx.input.close_cancelled = false;
    return m_mdi->subWindowList().isEmpty();
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    if (!close_frame_windows()) {
        event->ignore();
        return;
    }
    event->accept();
    m_ctx.input.stop = true;
}

void FrameWindow::keyPressEvent(QKeyEvent* event) {
    // Keys typed while no child window has the focus go to the engine all the same.
    if (m_ctx.input.busy) return;
    // Alt+F4 belongs to the window manager; without one (a bare X server) the frame closes.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
        event->accept();
        close();
        return;
    }
    const KeyDecision d = translate_key(event->key(), event->modifiers(), event->text());
    if (d.route == KeyRoute::engine) {
        for (const auto& ev : d.events)
            keys::push_key_event(m_ctx.input.keys, ev);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void FrameWindow::remember_normal_rect() {
    // Only a frame in its normal state tells where it belongs; a minimised or maximised
    // one keeps the last normal rectangle.
    if (isMinimized() || isMaximized() || isFullScreen()) return;
    m_normal = QRect(pos(), size());
}

void FrameWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    remember_normal_rect();
}

void FrameWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    remember_normal_rect();
}

void FrameWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        if (isMaximized())
            m_maximized = true;
        else if (!isMinimized())
            m_maximized = false;
    }
}

bool FrameWindow::restore_placement() {
    if (!m_ctx.settings) return false;
    SettingsPort& s = *m_ctx.settings;
    const auto left = s.read_dword(kKeyFrame, "left");
    const auto top = s.read_dword(kKeyFrame, "top");
    const auto width = s.read_dword(kKeyFrame, "width");
    const auto height = s.read_dword(kKeyFrame, "height");
    QRect r = m_normal;
    if (!width || !height) {
        // No stored size yet: a first run gets a frame the size of most of the screen, as
        // the window system gives windows opened at the default size.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            r = QRect(area.left() + area.width() / 16, area.top() + area.height() / 16,
                      area.width() * 3 / 4, area.height() * 3 / 4);
        }
    }
    if (left) r.moveLeft(static_cast<std::int32_t>(*left));
    if (top) r.moveTop(static_cast<std::int32_t>(*top));
    if (width && static_cast<std::int32_t>(*width) > 0)
        r.setWidth(static_cast<std::int32_t>(*width));
    if (height && static_cast<std::int32_t>(*height) > 0)
        r.setHeight(static_cast<std::int32_t>(*height));
    // A rectangle off every screen (a monitor since removed) would hide the frame.
    bool visible = false;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(r)) visible = true;
    }
    if (visible) {
        move(r.topLeft());
        resize(r.size());
        m_normal = r;
    }
    m_maximized = read_dword_or(s, kKeyFrame, "Show", kShowNormal) == kShowMaximized;
    return m_maximized;
}

void FrameWindow::save_placement() {
    if (!m_ctx.settings) return;
    SettingsPort& s = *m_ctx.settings;
    remember_normal_rect();
    s.write_dword(kKeyFrame, "Show", m_maximized ? kShowMaximized : kShowNormal);
    s.write_dword(kKeyChild, "Show", m_ctx.child_maximized ? 0x01000000u : 0u);
    s.write_dword(kKeyFrame, "left", static_cast<std::uint32_t>(m_normal.left()));
    s.write_dword(kKeyFrame, "top", static_cast<std::uint32_t>(m_normal.top()));
    s.write_dword(kKeyFrame, "width", static_cast<std::uint32_t>(m_normal.width()));
    s.write_dword(kKeyFrame, "height", static_cast<std::uint32_t>(m_normal.height()));
    s.flush();
}

} // namespace ko::frontend
