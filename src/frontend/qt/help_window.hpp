#pragma once
// The help window: the program's HTML help pages in a browser with back and forward, owned by
// the frame and kept for the run.

#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace ko::frontend {

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    HelpWindow(const QString& directory, QWidget* frame);
    // Shows page `topic` ("" the contents; hex: the hex editor's page). A page that is not
    // there gives the box "Unable to display help file" with the path tried; false then.
    bool show_topic(const QString& topic, bool hex);
    QTextBrowser* browser() const { return m_browser; }

  protected:
    // Esc closes the window, wherever the focus is in it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString m_directory;
    QTextBrowser* m_browser = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
};

} // namespace ko::frontend
