#pragma once
// The frame window "ko Frame": menu bar, MDI area with the child windows, and the status bar
// that shows the engine's message line. Menu choices become the engine's pending menu
// command; the frame itself arranges and closes windows, keeps the recent files and its
// placement.

#include <QMainWindow>
#include <QRect>
#include <map>
#include <string>
#include <vector>

#include "frontend/qt/frontend_context.hpp"
#include "frontend/qt/menu_layout.hpp"
#include "frontend/qt/message_label.hpp"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace ko::frontend {

// True when a menu item of `id` has something that carries it out.
bool command_offered(int id);

class HexChild;
class TextChild;

class FrameWindow : public QMainWindow {
    Q_OBJECT
  public:
    // The menus come from `model` (with their key texts), else from the built-in layouts.
    FrameWindow(FrontendContext& ctx, bool hex_mode, const keys::MenuModel* model = nullptr,
                QWidget* parent = nullptr);
    ~FrameWindow() override;

    // Replaces the menu bar (the text menu, or the hex menu while the hex editor runs).
    void set_menus(const MenuBarLayout& layout);
    void use_hex_menu(bool hex);
    bool hex_menu_shown() const { return m_hex; }
    // Takes the text and hex menus of the key tables' menu model (with their key texts).
    void set_menu_model(const keys::MenuModel& model);

    // The message line (status bar part 0).
    void set_message(const QString& text);
    QString message() const;
    QLabel* message_label() const { return m_message; }

    QMdiArea* mdi_area() const { return m_mdi; }
    FrontendContext& context() const { return m_ctx; }
    // A new text child in the MDI area, maximised when children were last maximised.
    TextChild* create_text_child(const QString& title);
    // Closes a child the engine has closed; it is deleted when control returns to the loop.
    void destroy_child(TextChild* child);
    // The hex editor's window, opened when its loop starts and closed when it ends; one at a
    // time. While it is there the text windows neither close nor become the engine's current.
    HexChild* create_hex_child(const QString& title);
    void destroy_hex_child();
    HexChild* hex_child() const { return m_hex_child; }

    // Handles a menu ID as a choice of the menu would.
    void run_command(int id);
    // Check marks from the engine's settings; enabled states for a popup about to open.
    void update_check_marks();
    void update_menu_states();
    void rebuild_recent_menu();
    void rebuild_window_list();
    // After Esc closed a popup of the menu bar: the keys go to the active window again.
    void leave_menu_bar();

    // The action of a menu item, or null.
    QAction* action_for(int id) const;
    QMenu* recent_menu() const { return m_recent; }
    QMenu* window_menu() const { return m_window_menu; }
    const std::vector<QMenu*>& popups() const { return m_popups; }

    // Asks every child to close (the engine's quit step decides); false when one refused.
    bool close_all();
    // The frame's close: refused while busy, else Close All with Escape at a save question
    // keeping the remaining windows; true when no window is left.
    bool close_frame_windows();
    // The placement in the registry: Show, left, top, width, height (frame), Show (children).
    // Returns true when the frame was stored maximised.
    bool restore_placement();
    void save_placement();
    QRect normal_rect() const { return m_normal; }

    void about_box();
    void screen_font_dialog();

  signals:
    // The font changed: every child window re-measures and repaints.
    void font_changed();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Takes a child's frame out of the area without letting the area switch the engine's
    // windows, and deletes it later.
    void remove_sub_window(QMdiSubWindow* sub);
    void remember_normal_rect();
    // A child window in the MDI area under its window class name, and its first showing.
    QMdiSubWindow* add_child_window(QWidget* child, const QString& class_name);
    void show_child_window(QMdiSubWindow* sub);
    void add_shortcut(const QKeySequence& keys, int id);
    void tile(bool horizontal);
    void arrange_icons();
    // Where a new window of `size` opens: cascaded from `previous` inside the visible area.
    QPoint cascade_position(QMdiSubWindow* previous, const QSize& size) const;
    void on_subwindow_activated(QMdiSubWindow* sub);
    std::vector<TextChild*> children() const;
    // The hex window's close (File>Close, Ctrl+F4, its close button, the frame's close).
    bool close_hex_child();

    FrontendContext& m_ctx;
    bool m_hex = false;
    MenuBarLayout m_text_layout;
    MenuBarLayout m_hex_layout;
    QMdiArea* m_mdi = nullptr;
    MessageLabel* m_message = nullptr;
    std::vector<QMenu*> m_popups; // of the current menu bar
    std::map<int, QAction*> m_actions;
    QMenu* m_recent = nullptr;
    QMenu* m_window_menu = nullptr;
    std::vector<QAction*> m_window_list; // the MDI window entries of the Window menu
    QRect m_normal;                      // last normal placement: frame position, client size
    bool m_maximized = false;
    HexChild* m_hex_child = nullptr;
    bool m_close_after_hex = false; // the frame closes once the hex editor has ended
};

} // namespace ko::frontend
