#pragma once
// The engine's host in window mode: prompts as dialogs over the frame, the beep, the
// desktop clipboard.

#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "engine/screen/host.hpp"
#include "frontend/qt/frontend_context.hpp"

#include "frontend/qt/help_window.hpp"

class QWidget;

namespace ko::frontend {

class QtHost : public engine::Host {
  public:
    QtHost(FrontendContext& ctx, QWidget* frame) : m_ctx(ctx), m_frame(frame) {}

    int ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
                   std::size_t max_length) override;
    void ask_file(const std::string& title, std::string& answer, int flags,
                  storage::ItemList* current_list) override;
    int ask_yes_no(const std::string& question, bool message_box, int box_flags,
                   bool* all) override;
    void beep() override;
    bool set_clipboard_text(const std::string& utf8) override;
    engine::ClipboardStatus clipboard_text(std::string& utf8) override;
    // FINDSTR and REPLSTR: the find/replace dialog.
    int ask_find(engine::FindDialogFields& fields) override;
    // A result window for a list all or a find in files; it follows the list itself.
    bool show_match_list(const std::shared_ptr<engine::MatchList>& list) override;
    void follow_match_list(const std::shared_ptr<engine::MatchList>& list) override;
    // Lets the windows paint and take keys while long work runs; they take no other input.
    bool poll_interrupt() override;

    // SHELL and the commands of key assignments, with the frame disabled meanwhile.
    platform::Outcome run_child(const engine::ChildRequest& request) override;
    // HELP, F1 in the prompts: the help window at a topic.
    void show_help(const std::string& topic, bool hex) override;
    std::string help_directory; // where the help pages are
    HelpWindow* help_window() const { return m_help; }

    // PRINT_S, PRINT_F, PRINT_P: page setup, the printer font and the print dialog
    // (print_dialogs.cpp). Without an installed printer they work against a PDF file.
    engine::DialogResult page_setup_dialog(platform::PrinterMargins& margins) override;
    engine::DialogResult printer_font_dialog(platform::FontSettings& font) override;
    engine::DialogResult print_dialog(engine::PrintRequest& request,
                                      engine::PrintOutcome& outcome) override;

    // FORMAT_CUR: the caret-size dialog; the new sizes are written to the registry at once.
    bool choose_caret_sizes();

    // Opens the help at a topic (F1 in the text prompt); none installed = no help.
    std::function<void(const char* topic)> open_help;
    // The names the file prompt lists after the files named at the start that no window shows,
    // most recent first; none installed = the recent files.
    std::function<std::vector<std::string>()> file_names;

  private:
    // After a dialog: mouse actions queued while it was open belong to the dialog, not the
    // text, and the frame is made the active window again.
    void drop_dialog_mouse();

    FrontendContext& m_ctx;
    QPointer<QWidget> m_frame;
    QByteArray m_ask_geometry;   // where the question dialog stood last, for this run
    QPointer<HelpWindow> m_help; // made at the first help, owned by the frame
    QString m_printer_name;      // the printer of the last print dialog, for this run
    QString m_pdf_file;          // the PDF file of the last print dialog, for this run
    QPageSize m_page_size;       // the paper of the last page setup (invalid: the printer's)
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
};

} // namespace ko::frontend
