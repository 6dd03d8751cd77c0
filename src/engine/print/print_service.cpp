/*
 * Implements the print helpers that lay out no pages: telling a PDF file name from a printer name,
 * checking that a PDF's folder exists, turning a finished print run into its closing message, and
 * finding the printer to use when none is named. The default printer comes from the output of
 * CUPS's `lpstat -d`, then from the PRINTER and LPDEST environment variables.
 */
#include "engine/print/print_service.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>

namespace ko::engine {

bool names_pdf_file(const std::string& name) {
    // More than four characters are required, so a bare ".pdf" names no file; the comparison
    // ignores case, so "A.PDF" also counts.
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".pdf") == 0;
}

platform::Outcome pdf_folder_problem(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // With no slash the current folder "." is checked; otherwise the folder keeps its trailing
    // slash, so "/x.pdf" checks "/".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat st {};
    // Only the folder is checked, whether stat can read it and whether it is a directory; the file
    // itself need not exist yet.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return platform::failure(ENOENT,
                                 "The folder of \"" + path + "\" does not exist: nothing printed");
    return {};
}

std::string print_outcome_message(const PrintOutcome& outcome) {
    const PrintTotals& t = outcome.totals;
    // The order decides the message: a run that could not start, then no room, then a cancel, and
    // only then zero pages, which is reported as a range past the end.
    if (outcome.failed()) return outcome.message;
    if (t.no_room) return "The margins and the font leave no room on the page: nothing printed";
    if (t.cancelled)
        return "Printing cancelled after " + std::to_string(t.pages_printed) + " pages";
    if (t.pages_printed == 0) {
        return "The page range lies past the last page (" + std::to_string(t.pages_laid_out) +
               "): nothing printed";
    }
    return "Printed " + std::to_string(t.pages_printed) +
           (t.pages_printed == 1 ? " page to " : " pages to ") + outcome.where +
           (outcome.note.empty() ? "" : "; " + outcome.note);
}

namespace {

// The queue `lpstat -d` names ("system default destination: NAME"); empty when CUPS has no
// default or is not there.
std::string cups_default_printer() {
    // Errors are sent to /dev/null, so a missing lpstat gives empty output and so an empty name.
    FILE* pipe = popen("lpstat -d 2>/dev/null", "r");
    if (!pipe) return {};
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    const std::string marker = "system default destination: ";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return {};
    std::string name = text.substr(at + marker.size());
    // Only the rest of the marker's line is kept, without its line ending.
    const std::size_t end = name.find_first_of("\r\n");
    if (end != std::string::npos) name.resize(end);
    return name;
}

} // namespace

std::string default_printer_name() {
    // The environment is consulted only when CUPS names no default, and a variable that is set but
    // empty is skipped.
    if (std::string name = cups_default_printer(); !name.empty()) return name;
    for (const char* variable : {"PRINTER", "LPDEST"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return {};
}

} // namespace ko::engine
