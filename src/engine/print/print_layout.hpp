#pragma once
// Turns the lines the writer delivers for the printer into pages: margins, line height, wrapping
// of long lines, form feeds as page breaks, page ranges, copies and collation. It draws through a
// small page painter, so the window front end, the terminal's printer and the tests share it.

#include <cstdint>
#include <string>
#include <string_view>

#include "files/read_settings.hpp"
#include "files/text_lines.hpp"
#include "files/text_writer.hpp"
#include "platform/registry_keys.hpp"

namespace ko::engine {

// What a printer tells about its page, in device units (dots) unless named otherwise.
struct DeviceMetrics {
    int dpi_x = 0;
    int dpi_y = 0;
    int printable_width = 0; // the printable area
    int printable_height = 0;
    platform::PrinterMargins unprintable; // hundredths of a millimetre
};

// Where the lines go on every page, in device units.
struct PageFrame {
    int x = 0;           // left edge of every line
    int top_y = 0;       // top of the first row
    int right_edge = 0;  // lines are clipped here
    int page_bottom = 0; // no row may reach below it
    int line_height = 0;
    int lines_per_page = 0;

    int wrap_width() const { return right_edge - x; }
    // False when the margins or the font leave no room for a single row.
    bool usable() const {
        return lines_per_page > 0 && right_edge > 0 && page_bottom > 0 && wrap_width() > 0 &&
               line_height > 0;
    }
};

// The user's margins raised to at least the printer's unprintable ones.
platform::PrinterMargins effective_margins(const platform::PrinterMargins& user,
                                           const platform::PrinterMargins& unprintable);

// The frame of a page with `margins` (already raised to the unprintable ones).
PageFrame page_frame(const DeviceMetrics& device, const platform::PrinterMargins& margins,
                     int line_height);

// Pages and copies the user asked for. Pages count from 1; 0 leaves that end open.
struct PageChoice {
    int from_page = 0;
    int to_page = 0;
    int copies = 1;
    bool collate = false; // the whole document once per copy, else each page copies times
};

class PagePainter {
  public:
    virtual ~PagePainter() = default;
    // The lines hold UTF-8 characters (a UTF-8 text): rows never end inside a character, and
    // the painter measures and draws characters, not bytes.
    bool utf8 = false;
    // Width of text in device units: Windows-1252 bytes, or UTF-8 with `utf8`.
    virtual int text_width(std::string_view text) = 0;
    // Starts a printed page (the first call starts the document); false when that failed.
    virtual bool new_page() = 0;
    // Draws text (as for text_width) with its top at y.
    virtual void draw_text(int x, int y, std::string_view text) = 0;
    // True once the user asked to stop; asked after every line, so it may pump events.
    virtual bool cancelled() { return false; }
};

struct PrintTotals {
    int pages_laid_out = 0; // pages of the document (in the last pass)
    int pages_printed = 0;  // pages started on the printer, copies included
    bool cancelled = false;
    bool failed = false;  // the painter could not start a page
    bool no_room = false; // the frame leaves no room: nothing was printed
};

// Prints lines first_line … last_line of `range` as the writer's printer target delivers them.
PrintTotals print_pages(files::TextLines& lines, const files::WriteRange& range,
                        const files::ReadWriteSettings& settings, std::int32_t last_column,
                        const PageFrame& frame, bool wrap, const PageChoice& choice,
                        PagePainter& painter);

} // namespace ko::engine
