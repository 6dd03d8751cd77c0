#include "frontend/qt/qt_host.hpp"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include <algorithm>

#include "engine/files/file_command_support.hpp"
#include "engine/search/search_text_form.hpp"
#include "frontend/qt/child_runner.hpp"
#include "frontend/qt/find_replace_dialog.hpp"
#include "frontend/qt/help_window.hpp"
#include "frontend/qt/match_list_window.hpp"
#include "frontend/qt/prompt_dialogs.hpp"
#include "frontend/qt/recent_files.hpp"
#include "frontend/qt/win1252.hpp"

namespace ko::frontend {

void QtHost::drop_dialog_mouse() {
    // Let the events of the closing dialog arrive first, then forget the mouse actions they
    // queued, so that the click that closed the dialog does not reach the text.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_ctx.input.mouse.clear();
    // The frame takes the keys again, menu letters included. A window manager would give
    // it the focus back; on a bare display nobody else does.
    if (m_frame) m_frame->activateWindow();
}

int QtHost::ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
                       std::size_t max_length) {
    const int limit = max_length > 0 && max_length < 32767 ? static_cast<int>(max_length) : 32767;
    // A default that is not valid UTF-8 holds the bytes of an 8-bit text (Windows-1252): it is
    // shown as its characters, and left as it was it keeps its own bytes.
    const QString shown_default = message_line_text(answer);
    AskStringDialog dialog(message_line_text(prompt), shown_default, limit, m_frame);
    if (help_topic && open_help) {
        const std::string topic = help_topic;
        QObject::connect(&dialog, &AskStringDialog::help_requested,
                         [this, topic] { open_help(topic.c_str()); });
    }
    const int result = dialog.exec();
    drop_dialog_mouse();
    if (result != QDialog::Accepted) return engine::kPromptCancelled;
    if (dialog.text() == shown_default && answer.size() <= max_length)
        return engine::kPromptConfirmed;
    // Answers are UTF-8; one cut to the longest answer ends between characters.
    answer = engine::cut_at_character(dialog.text().toUtf8().toStdString(), max_length);
    return engine::kPromptConfirmed;
}

void QtHost::ask_file(const std::string& title, std::string& answer, int flags,
                      storage::ItemList* /*current_list*/) {
    // The files named at the start that no window shows come first, then the recent files.
    std::vector<std::string> names = engine::named_files_not_open();
    const std::vector<std::string> more = file_names       ? file_names()
                                          : m_ctx.settings ? load_recent_files(*m_ctx.settings)
                                                           : std::vector<std::string>{};
    for (const std::string& name : more)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    AskFileDialog dialog(
        QString::fromLocal8Bit(title.c_str()), QString::fromLocal8Bit(answer.c_str()),
        flags == engine::kAskFileSave ? AskFileDialog::Save : AskFileDialog::Open, names, m_frame);
    const int result = dialog.exec();
    drop_dialog_mouse();
    answer = result == QDialog::Accepted ? dialog.answer() : std::string();
}

int QtHost::ask_yes_no(const std::string& question, bool message_box, int box_flags, bool* all) {
    int answer = kAskEscape;
    if (message_box) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("ko"),
                        QString::fromLocal8Bit(question.c_str()),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_frame);
        box.setObjectName(QStringLiteral("ko question box"));
        QMessageBox::StandardButton def = QMessageBox::Yes;
        if (box_flags & 0x200)
            def = QMessageBox::Cancel;
        else if (box_flags & engine::kDefaultButton2)
            def = QMessageBox::No;
        box.setDefaultButton(def);
        box.setEscapeButton(QMessageBox::Cancel);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        const auto clicked = box.standardButton(box.clickedButton());
        answer = clicked == QMessageBox::Yes  ? kAskYes
                 : clicked == QMessageBox::No ? kAskNo
                                              : kAskEscape;
    } else {
        // The question dialog is modeless: the windows stay visible but take no input.
        auto* dialog =
            new AskDialog(QString::fromLocal8Bit(question.c_str()), all != nullptr, m_frame);
        if (!m_ask_geometry.isEmpty()) dialog->restoreGeometry(m_ask_geometry);
        const bool was_busy = m_ctx.input.busy;
        m_ctx.input.busy = true;
        QEventLoop loop;
        int code = kAskEscape;
        QObject::connect(dialog, &QDialog::finished, &loop, [&](int result) {
            code = result;
            loop.quit();
        });
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        dialog->setFocus(Qt::OtherFocusReason);
        loop.exec();
        m_ask_geometry = dialog->saveGeometry();
        dialog->deleteLater();
        m_ctx.input.busy = was_busy;
        if (code == kAskAll) {
            if (all) *all = true;
            answer = kAskYes;
        } else if (code == kAskYes || code == kAskNo) {
            answer = code;
        }
    }
    drop_dialog_mouse();
    // Escape at a save question while the frame closes keeps every further window open.
    if (answer == kAskEscape && m_ctx.input.frame_closing) m_ctx.input.close_cancelled = true;
    return answer;
}

void QtHost::beep() {
    ++m_ctx.beeps;
    QApplication::beep();
}

int QtHost::ask_find(engine::FindDialogFields& fields) {
    FindReplaceDialog dialog(fields, m_frame);
    if (open_help) {
        QObject::connect(&dialog, &FindReplaceDialog::help_requested,
                         [this](const QString& topic) { open_help(topic.toLatin1().constData()); });
    }
    const int result = dialog.exec();
    drop_dialog_mouse();
    if (result != QDialog::Accepted) return engine::kPromptCancelled;
    fields = dialog.fields();
    return engine::kPromptConfirmed;
}

platform::Outcome QtHost::run_child(const engine::ChildRequest& request) {
    const bool was_busy = m_ctx.input.busy;
    m_ctx.input.busy = true; // input that comes meanwhile is not queued for the editor
    platform::Outcome ran = run_child_in_window(request, m_frame);
    m_ctx.input.busy = was_busy;
    drop_dialog_mouse();
    return ran;
}

void QtHost::show_help(const std::string& topic, bool hex) {
    if (!m_help) m_help = new HelpWindow(QString::fromStdString(help_directory), m_frame);
    m_help->show_topic(QString::fromStdString(topic), hex);
}

bool QtHost::show_match_list(const std::shared_ptr<engine::MatchList>& list) {
    auto* window = new MatchListWindow(list, m_ctx, m_frame);
    window->show();
    return true;
}

void QtHost::follow_match_list(const std::shared_ptr<engine::MatchList>& /*list*/) {
    // The result window follows the search; the user goes on meanwhile.
}

bool QtHost::poll_interrupt() {
    const bool was_busy = m_ctx.input.busy;
    m_ctx.input.busy = true;
    m_ctx.input.stop_requested = false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_ctx.input.busy = was_busy;
    const bool stop = m_ctx.input.stop_requested;
    m_ctx.input.stop_requested = false;
    return stop;
}

bool QtHost::choose_caret_sizes() {
    CursorDialog dialog(m_ctx.caret, m_frame);
    const int result = dialog.exec();
    drop_dialog_mouse();
    if (result != QDialog::Accepted) return false;
    m_ctx.caret = dialog.sizes();
    if (m_ctx.settings) write_caret_sizes(*m_ctx.settings, m_ctx.caret);
    return true;
}

bool QtHost::set_clipboard_text(const std::string& utf8) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return true;
}

engine::ClipboardStatus QtHost::clipboard_text(std::string& utf8) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return engine::ClipboardStatus::Busy;
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText()) return engine::ClipboardStatus::NoText;
    utf8 = data->text().toUtf8().toStdString();
    return engine::ClipboardStatus::Text;
}

} // namespace ko::frontend
