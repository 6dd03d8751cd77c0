// PRINT_S, PRINT_F and PRINT_P. The window front end brings its own dialogs; a host without
// them (the terminal) gets the same values asked on the message line, and the print itself goes
// to the installed print service.

#include <cmath>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>

#include "engine/blocks/block_area.hpp"
#include "engine/blocks/cmd_block_transfer.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/print/cmd_print.hpp"
#include "engine/print/page_choice_text.hpp"
#include "engine/print/print_service.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "files/item_list_lines.hpp"
#include "platform/registry.hpp"
#include "platform/text_fit.hpp"

namespace ko::engine {

namespace {

Host* installed_host() {
    return engine().host;
}

platform::PrinterMargins stored_margins() {
    platform::Registry* reg = engine().registry;
    // Without a registry, the default margins are used, and store_margins then keeps nothing.
    return reg ? platform::read_printer_margins(*reg) : platform::PrinterMargins{};
}

platform::FontSettings stored_font() {
    platform::Registry* reg = engine().registry;
    return reg ? platform::read_font(*reg, platform::kKeyPrinter, platform::default_printer_font())
               : platform::default_printer_font();
}

void store_margins(const platform::PrinterMargins& margins) {
    if (platform::Registry* reg = engine().registry) platform::write_printer_margins(*reg, margins);
}

void store_font(const platform::FontSettings& font) {
    if (platform::Registry* reg = engine().registry)
        platform::write_font(*reg, platform::kKeyPrinter, font);
}

std::string margins_text(const platform::PrinterMargins& m) {
    return std::to_string(m.left) + " " + std::to_string(m.top) + " " + std::to_string(m.right) +
           " " + std::to_string(m.bottom);
}

std::string font_text(const platform::FontSettings& font) {
    const std::uint32_t tenths = font.dec_point_size;
    // dec_point_size counts tenths of a point: 125 gives "12.5", 120 gives "12".
    std::string size = std::to_string(tenths / 10);
    if (tenths % 10 != 0) size += "." + std::to_string(tenths % 10);
    return size + " " + font.face_name;
}

// Asks until `read` takes the answer; false when cancelled.
bool ask_print_value(const char* prompt, std::string answer, PageChoice& choice,
                     bool (*read)(std::string_view, PageChoice&)) {
    // Each refusal shows "Illegal value", beeps and pauses, then asks again with the refused
    // answer filled in; only a prompt that is not confirmed ends the loop with false.
    while (true) {
        if (ask_string(prompt, nullptr, answer, 16) != kPromptConfirmed) return false;
        if (read(answer, choice)) return true;
        show_message("Illegal value");
        beep();
        pause_after_message(2);
    }
}

// The pages and the copies the window's print dialog offers, with its defaults: every page,
// one copy.
bool ask_page_choice(PageChoice& choice) {
    // The copies are asked only after the pages were accepted.
    return ask_print_value("Pages (all, a page, or from-to)", "all", choice, &parse_page_range) &&
           ask_print_value("Copies", "1", choice, &parse_copies);
}

// The terminal's print: where to, the block or the whole text, the pages and the copies.
void print_without_dialog(PrintRequest& request) {
    const std::string suggested = default_printer_name();
    // Without a default printer name, a PDF file named after the document is suggested.
    std::string answer = suggested.empty() ? request.document_name + ".pdf" : suggested;
    if (ask_string("Print to (a printer, or a file name ending in .pdf):", nullptr, answer, 255) !=
            kPromptConfirmed ||
        answer.empty()) {
        show_message(nullptr);
        return;
    }
    PrintDestination destination;
    if (names_pdf_file(answer)) {
        destination.pdf_file = answer;
        // The folder is checked before the existing file, so a bad folder fails without any
        // overwrite question.
        if (const platform::Outcome problem = pdf_folder_problem(answer); problem.failed()) {
            show_message(problem.message.c_str());
            beep();
            return;
        }
        // A successful stat means the file exists; going on needs an explicit yes.
        struct stat st {};
        if (stat(answer.c_str(), &st) == 0 &&
            ask_yes_no("File already exists!\nOverwrite ?", true, 0) != kAnswerYes) {
            show_message(nullptr);
            return;
        }
    } else {
        destination.printer = answer;
    }
    // The block question comes only when the request holds a block: Escape stops, and no prints
    // the whole text.
    if (request.block) {
        const int reply = ask_yes_no("Print the marked block only ?", true, 0);
        if (reply == kAnswerEscape) {
            show_message(nullptr);
            return;
        }
        request.selection = reply == kAnswerYes;
    }
    PrintService* service = engine().print_service;
    // The service is checked only after the destination and block questions have been answered.
    if (!service) {
        show_message("Printing is not available: this program was built without a printer");
        beep();
        return;
    }
    if (!ask_page_choice(request.choice)) {
        show_message(nullptr);
        return;
    }
    show_progressf("Sending \"%s\" to %-.20s ...",
                   platform::shorten_name(request.document_name, 50).c_str(), answer.c_str());
    // The service may poll this to stop: the engine's interrupt hook is used when set, otherwise
    // the host is polled, and with neither it never cancels.
    request.cancelled = [] {
        Engine& e = engine();
        if (e.hooks.interrupt_requested) return e.hooks.interrupt_requested();
        return e.host && e.host->poll_interrupt();
    };
    PrintOutcome outcome = service->print(destination, request);
    // When the service leaves the destination empty, the typed answer fills it, so the message
    // names where the output went.
    if (outcome.where.empty()) outcome.where = answer;
    show_message(print_outcome_message(outcome).c_str());
    // A run that printed no page beeps as well, even if it did not fail.
    if (outcome.failed() || outcome.totals.pages_printed == 0) beep();
}

} // namespace

PrintRequest current_print_request() {
    Engine& e = engine();
    PrintRequest request;
    request.document_name = e.current_name;
    request.settings = read_write_settings();
    request.last_column = e.options.last_column;
    request.wrap = e.options.print_wrap != 0;
    request.utf8 = utf8_text();
    request.margins = stored_margins();
    request.font = stored_font();
    BlockArea area;
    // block is set only when there is a current block area.
    if (current_block_area(area)) request.block = block_write_range(area);
    return request;
}

void cmd_print_setup(CommandContext& /*context*/) {
    platform::PrinterMargins margins = stored_margins();
    Host* host = installed_host();
    // Confirmed stores the dialog's margins and Cancelled stops; without a host the result is
    // Cancelled, so the questions below come only when a host returns None.
    const DialogResult result = host ? host->page_setup_dialog(margins) : DialogResult::Cancelled;
    if (result == DialogResult::Confirmed) {
        store_margins(margins);
        show_message(nullptr);
        return;
    }
    if (result == DialogResult::Cancelled) {
        show_message(nullptr);
        return;
    }
    // The current margins are offered in the order left, top, right, bottom.
    std::string answer = margins_text(margins);
    if (ask_string("Print margins in 1/100 mm (left top right bottom):", nullptr, answer, 60) !=
        kPromptConfirmed) {
        show_message(nullptr);
        return;
    }
    std::istringstream in(answer);
    long long values[4];
    std::string rest;
    bool ok = true;
    // Exactly four whole numbers from 0 to 100000: "1000 1000 1000" fails on the fourth read, and
    // a fifth token is caught by reading rest.
    for (long long& v : values)
        ok = ok && (in >> v) && v >= 0 && v <= 100'000;
    if (!ok || (in >> rest)) {
        show_message("Give four margins from 0 to 100000 (hundredths of a millimetre)");
        beep();
        return;
    }
    store_margins({static_cast<std::uint32_t>(values[0]), static_cast<std::uint32_t>(values[1]),
                   static_cast<std::uint32_t>(values[2]), static_cast<std::uint32_t>(values[3])});
    show_message(nullptr);
}

void cmd_print_font(CommandContext& /*context*/) {
    platform::FontSettings font = stored_font();
    Host* host = installed_host();
    const DialogResult result = host ? host->printer_font_dialog(font) : DialogResult::Cancelled;
    // The font dialog's Confirmed and Cancelled share this branch; only Confirmed stores.
    if (result != DialogResult::None) {
        if (result == DialogResult::Confirmed) store_font(font);
        show_message(nullptr);
        return;
    }
    std::string answer = font_text(font);
    if (ask_string("Printer font (size in points, then the face name):", nullptr, answer, 80) !=
        kPromptConfirmed) {
        show_message(nullptr);
        return;
    }
    std::istringstream in(answer);
    double points = 0;
    std::string face;
    // The size may have decimals: 10.25 points becomes lround(102.5), which is 103 tenths.
    if (!(in >> points) || !std::isfinite(points) || points < 1 || points > 1000) {
        show_message("Give the size (1 to 1000 points) and the face name, as \"12 Courier New\"");
        beep();
        return;
    }
    // The rest of the line after the blanks is the face name, spaces included; an empty rest keeps
    // the stored face.
    std::getline(in >> std::ws, face);
    font.dec_point_size = static_cast<std::uint32_t>(std::lround(points * 10));
    if (!face.empty()) font.face_name = face;
    store_font(font);
    show_message(nullptr);
}

void cmd_print_text(CommandContext& /*context*/) {
    Engine& e = engine();
    // Without a list there is no text, and the command ends without a message.
    if (!e.values.list) return;
    files::ItemListLines lines(e.values.list);
    PrintRequest request = current_print_request();
    // request points at lines, which lives in this call, so the request must not outlive it.
    request.lines = &lines;
    // A new window holds one empty line: there is nothing on it to print.
    if (lines.count() == 0 || (lines.count() == 1 && lines.line(1).empty())) {
        show_message("The text is empty: nothing to print");
        return;
    }
    Host* host = installed_host();
    PrintOutcome outcome;
    const DialogResult result =
        host ? host->print_dialog(request, outcome) : DialogResult::Cancelled;
    if (result == DialogResult::Cancelled) {
        show_message(nullptr);
        return;
    }
    if (result == DialogResult::Confirmed) {
        show_message(print_outcome_message(outcome).c_str());
        return;
    }
    // Reached only when a host returns None; a missing host has already ended the command as
    // cancelled.
    print_without_dialog(request);
}

} // namespace ko::engine
