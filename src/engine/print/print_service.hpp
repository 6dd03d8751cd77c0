#pragma once
// What a print run needs and where it goes: the text and its settings, the printer's margins and
// font, and a printer queue or a PDF file. The window front end prints through its own dialogs;
// without them (the terminal) the engine asks for the destination and hands the request to the
// installed print service.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/print/print_layout.hpp"
#include "files/read_settings.hpp"
#include "files/text_lines.hpp"
#include "files/text_writer.hpp"
#include "platform/outcome.hpp"
#include "platform/registry_keys.hpp"

namespace ko::engine {

// A printer queue, or a PDF file when pdf_file is set.
struct PrintDestination {
    std::string printer;
    std::string pdf_file;
};

// True when `name` ends in ".pdf" (any case): the name of a PDF file, not of a printer.
bool names_pdf_file(const std::string& name);
// Why a PDF file cannot be made at `path`: failed() with ENOENT and the message when its
// folder is missing.
platform::Outcome pdf_folder_problem(const std::string& path);

struct PrintRequest {
    std::string document_name;              // the file name, shown while printing
    files::TextLines* lines = nullptr;      // the window's text
    files::WriteRange text;                 // all of it
    std::optional<files::WriteRange> block; // the marked block, when there is one
    bool selection = false;                 // print the block instead of the whole text
    files::ReadWriteSettings settings;
    std::int32_t last_column = 0;
    bool wrap = true;
    bool utf8 = false;                // the lines hold UTF-8 characters (a UTF-8 text)
    platform::PrinterMargins margins; // the user's margins, hundredths of a millimetre
    platform::FontSettings font;      // the printer font as the registry holds it
    PageChoice choice;
    // Asked now and then while pages are sent: true when the user asked to stop.
    std::function<bool()> cancelled;

    const files::WriteRange& range() const { return selection && block ? *block : text; }
};

// A print run: failed() with the reason as message when it could not run (EIO for a
// printer or file that failed, ENOENT for a missing folder or printer, ENOTSUP when printing
// is not there); else what it printed.
struct [[nodiscard]] PrintOutcome : platform::Outcome {
    std::string where; // the printer or the PDF file printed to
    std::string note;  // said behind the pages printed (a font that had to be replaced)
    PrintTotals totals;
};

// The message a print run ends with: what was printed, or why not.
std::string print_outcome_message(const PrintOutcome& outcome);

class PrintService {
  public:
    virtual ~PrintService() = default;
    virtual PrintOutcome print(const PrintDestination& destination,
                               const PrintRequest& request) = 0;
};

// The printer a print goes to when the user names none: the system's default queue
// (`lpstat -d`), else $PRINTER, else $LPDEST; empty when there is none.
std::string default_printer_name();

} // namespace ko::engine
