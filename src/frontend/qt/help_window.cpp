/*
 * Builds a top-level help window around a text browser that opens local HTML pages from one
 * directory by topic. Its back and forward buttons follow the browser's own history. show_topic
 * asks the engine for the page name and checks that the file is there before it sets the browser's
 * source and brings the window to the front; a missing page gives a modal error box instead. Esc
 * is caught both by an event filter on the browser and by the window itself, so it closes the
 * window wherever the focus is.
 */
#include "frontend/qt/help_window.hpp"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "engine/screen/help_pages.hpp"

namespace ko::frontend {

HelpWindow::HelpWindow(const QString& directory, QWidget* frame)
    : QWidget(frame, Qt::Window), m_directory(directory) {
    setObjectName(QStringLiteral("ko_help"));
    setWindowTitle(QStringLiteral("ko help"));
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    // Relative links inside a page resolve against the help directory.
    m_browser->setSearchPaths({directory});
    m_back = new QToolButton(this);
    m_back->setText(tr("Back"));
    m_back->setObjectName(QStringLiteral("help_back"));
    m_forward = new QToolButton(this);
    m_forward->setText(tr("Forward"));
    m_forward->setObjectName(QStringLiteral("help_forward"));
    // Both buttons start disabled; the backwardAvailable and forwardAvailable connections below
    // enable them once the browser has history in that direction.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    resize(640, 480);
    // Esc closes the help, as it does in the terminal; the browser itself has no use for it.
    m_browser->installEventFilter(this);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        // Returning true keeps the Esc press from reaching the browser.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HelpWindow::show_topic(const QString& topic, bool hex) {
    const std::string page = engine::help_page_name(topic.toStdString(), hex);
    const QString path = QDir(m_directory).filePath(QString::fromStdString(page));
    // An empty page name and a path that is no regular file, such as a directory or nothing at
    // all, both end here.
    if (page.empty() || !QFileInfo(path).isFile()) {
        // The box is parented to the frame rather than to this window, which need not be shown
        // yet.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("ko"),
                        QStringLiteral("Unable to display help file\n") + path, QMessageBox::Ok,
                        parentWidget());
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        return false;
    }
    // A file URL makes the browser load the page from disk and record it in its history.
    m_browser->setSource(QUrl::fromLocalFile(path));
    show();
    raise();
    activateWindow();
    return true;
}

} // namespace ko::frontend
