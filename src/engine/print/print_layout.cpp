#include "engine/print/print_layout.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/unicode_text.hpp"

namespace ko::engine {

namespace {

constexpr std::int64_t kHundredthsPerInch = 2540;

// dots × hundredths of a millimetre / 2540, kept within int.
int dots(int dpi, std::int64_t hundredths) {
    const std::int64_t value = std::int64_t{dpi} * hundredths / kHundredthsPerInch;
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min() / 2,
                                                     std::numeric_limits<int>::max() / 2));
}

std::int64_t beyond(std::uint32_t margin, std::uint32_t unprintable) {
    return std::int64_t{margin} - std::int64_t{unprintable};
}

struct Row {
    int y = 0;
    std::string text;
};

// One pass over the document: the writer hands each line to line_done(), which lays it out in
// rows and pages. Pages are ended as soon as they are full or a form feed ends them, so the next
// page always starts at the first line (and column) not yet printed.
class PageRun final : public files::ByteSink {
  public:
    PageRun(const PageFrame& frame, bool wrap, const PageChoice& choice, int page_copies,
            PagePainter& painter, PrintTotals& totals)
        : m_frame(frame), m_wrap(wrap), m_choice(choice), m_page_copies(page_copies),
          m_painter(painter), m_totals(totals) {}

    bool put(const char* bytes, std::size_t length) override {
        if (m_stop) return false;
        m_line.append(bytes, length);
        return true;
    }

    void line_done() override {
        if (!m_stop) lay_out_line(m_line);
        m_line.clear();
        if (!m_stop && m_painter.cancelled()) {
            m_totals.cancelled = true;
            m_stop = true;
        }
    }

    // Ends the last page once the writer is through.
    void finish() {
        if (!m_stop) close_page();
        m_totals.pages_laid_out = m_page;
    }

    bool stopped() const { return m_stop; }

  private:
    bool open_page() {
        if (m_choice.to_page > 0 && m_page >= m_choice.to_page) {
            m_stop = true; // the rest of the text lies past the range
            return false;
        }
        ++m_page;
        m_open = true;
        // Pages before the range are laid out, so that the lines of the range fall where they
        // would on a full print, but nothing of them is kept.
        m_printing = m_page >= std::max(m_choice.from_page, 1);
        m_y = m_frame.top_y;
        m_rows.clear();
        return true;
    }

    void close_page() {
        if (!m_open) return;
        m_open = false;
        if (!m_printing) return;
        for (int copy = 0; copy < m_page_copies && !m_stop; ++copy) {
            if (m_painter.cancelled()) {
                m_totals.cancelled = true;
                m_stop = true;
                return;
            }
            if (!m_painter.new_page()) {
                m_totals.failed = true;
                m_stop = true;
                return;
            }
            ++m_totals.pages_printed;
            for (const Row& row : m_rows)
                m_painter.draw_text(m_frame.x, row.y, row.text);
        }
    }

    // How many leading bytes of `text` fit `width`; starts from the length that fitted the row
    // before, so that a long line of even characters costs a few measurements per row.
    std::size_t fitting_prefix(std::string_view text, int width) {
        // Every character is at least one dot wide, so no more than `width` bytes can fit:
        // a line of many megabytes is never measured as a whole.
        const std::size_t most = std::min(text.size(), static_cast<std::size_t>(width) + 1);
        const auto fits = [&](std::size_t n) {
            return m_painter.text_width(text.substr(0, n)) <= width;
        };
        // A rest longer than `most` cannot fit, so only a rest that may fit as a whole (the
        // usual line) is measured as a whole.
        if (most == text.size() && fits(most)) return most;
        if (most == 1) return 0;
        std::size_t lo = 0;    // fits
        std::size_t hi = most; // does not fit
        std::size_t guess = std::clamp<std::size_t>(m_last_fit, 1, most - 1);
        if (fits(guess)) {
            lo = guess;
            for (std::size_t step = 1; lo + step < hi; step *= 2) {
                if (!fits(lo + step)) {
                    hi = lo + step;
                    break;
                }
                lo += step;
            }
        } else {
            hi = guess;
            while (hi > 1) {
                const std::size_t half = hi / 2;
                if (fits(half)) {
                    lo = half;
                    break;
                }
                hi = half;
            }
        }
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            (fits(mid) ? lo : hi) = mid;
        }
        m_last_fit = lo;
        // A row of a UTF-8 text ends at a character: a cut sequence measures as something else
        // than its character, so the row is settled a whole cluster at a time.
        if (m_painter.utf8 && lo < text.size()) {
            lo = platform::cluster_start(text, lo);
            for (std::size_t next = platform::next_cluster(text, lo);
                 lo < text.size() && next <= most && fits(next);
                 next = platform::next_cluster(text, lo))
                lo = next;
        }
        return lo;
    }

    void lay_out_line(std::string_view text) {
        const int width = m_frame.wrap_width();
        // Looked up once per form feed, not once per row: a long line has many rows.
        std::size_t form_feed = text.find('\f');
        for (;;) {
            if (!m_open && !open_page()) return;
            if (m_y + m_frame.line_height - 1 > m_frame.page_bottom) {
                close_page();
                if (m_stop) return;
                continue;
            }
            std::size_t piece = form_feed == std::string_view::npos ? text.size() : form_feed;
            if (m_wrap && piece > 0) {
                // A piece takes at least one character, however narrow the page: the text
                // always moves on.
                const std::string_view rest = text.substr(0, piece);
                piece = fitting_prefix(rest, width);
                if (piece == 0) piece = m_painter.utf8 ? platform::next_cluster(rest, 0) : 1;
            }
            const bool at_form_feed = form_feed != std::string_view::npos && piece == form_feed;
            if (m_printing) {
                // Without wrap the line is clipped at the right edge: what lies further right
                // is never drawn, so it is not handed to the painter either.
                std::size_t shown = std::min(piece, static_cast<std::size_t>(width) + 1);
                if (m_painter.utf8 && shown < piece)
                    shown = platform::next_cluster(text, platform::cluster_start(text, shown));
                m_rows.push_back(Row{m_y, std::string(text.substr(0, shown))});
            }
            m_y += m_frame.line_height;
            const std::size_t used = piece + (at_form_feed ? 1 : 0);
            text.remove_prefix(used);
            if (at_form_feed) {
                form_feed = text.find('\f');
                close_page();
                if (m_stop) return;
            } else if (form_feed != std::string_view::npos) {
                form_feed -= used;
            }
            if (text.empty()) return;
        }
    }

    const PageFrame& m_frame;
    bool m_wrap;
    const PageChoice& m_choice;
    int m_page_copies;
    PagePainter& m_painter;
    PrintTotals& m_totals;
    std::string m_line;      // the bytes of the line being written
    std::vector<Row> m_rows; // the rows of the open page, when it is printed
    int m_page = 0;          // number of the open (or last) page
    bool m_open = false;
    bool m_printing = false;
    bool m_stop = false;
    int m_y = 0;
    std::size_t m_last_fit = 64;
};

} // namespace

platform::PrinterMargins effective_margins(const platform::PrinterMargins& user,
                                           const platform::PrinterMargins& unprintable) {
    return {std::max(user.left, unprintable.left), std::max(user.top, unprintable.top),
            std::max(user.right, unprintable.right), std::max(user.bottom, unprintable.bottom)};
}

PageFrame page_frame(const DeviceMetrics& device, const platform::PrinterMargins& margins,
                     int line_height) {
    const platform::PrinterMargins& u = device.unprintable;
    PageFrame frame;
    frame.line_height = line_height;
    frame.x = dots(device.dpi_x, beyond(margins.left, u.left));
    frame.top_y = dots(device.dpi_y, beyond(margins.top, u.top));
    frame.right_edge = device.printable_width - dots(device.dpi_x, beyond(margins.right, u.right));
    frame.page_bottom =
        device.printable_height - dots(device.dpi_y, beyond(margins.bottom, u.bottom));
    if (line_height > 0) {
        frame.lines_per_page =
            (device.printable_height -
             dots(device.dpi_y, beyond(margins.bottom, u.bottom) + beyond(margins.top, u.top))) /
            line_height;
    }
    return frame;
}

PrintTotals print_pages(files::TextLines& lines, const files::WriteRange& range,
                        const files::ReadWriteSettings& settings, std::int32_t last_column,
                        const PageFrame& frame, bool wrap, const PageChoice& choice,
                        PagePainter& painter) {
    PrintTotals totals;
    if (!frame.usable()) {
        totals.no_room = true;
        return totals;
    }
    const int copies = std::max(choice.copies, 1);
    const int passes = choice.collate ? copies : 1;
    const int page_copies = choice.collate ? 1 : copies;
    files::WriteOptions options;
    options.target = files::TargetKind::Printer;
    options.last_column = last_column;
    for (int pass = 0; pass < passes; ++pass) {
        PageRun run(frame, wrap, choice, page_copies, painter, totals);
        files::encode_lines(lines, range, settings, options, run);
        run.finish();
        if (totals.cancelled || totals.failed || totals.pages_printed == 0) break;
    }
    return totals;
}

} // namespace ko::engine
