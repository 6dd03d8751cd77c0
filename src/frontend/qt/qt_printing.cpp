#include "frontend/qt/qt_printing.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>

#include "frontend/qt/win1252.hpp"

namespace ko::frontend {

namespace {

constexpr int kCancelPollMs = 50; // how often the cancel question is asked while pages go out

QString ansi_text(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = ansi_char(static_cast<unsigned char>(c));
    return text;
}

std::uint32_t hundredths(double millimetres) {
    return static_cast<std::uint32_t>(std::max(0L, std::lround(millimetres * 100.0)));
}

class QtPagePainter final : public engine::PagePainter {
  public:
    QtPagePainter(QPrinter& printer, const QFont& font, const engine::PageFrame& frame,
                  const std::function<bool()>& cancelled)
        : m_printer(printer), m_font(font), m_metrics(font, &printer), m_frame(frame),
          m_cancelled(cancelled) {
        m_poll.start();
        // Every byte of a line is one character and one glyph: the glyphs and widths of the
        // 256 bytes are looked up once, and lines are drawn as runs of glyphs, without
        // shaping each line again. The raw font is taken at the printer's resolution.
        QFont device_font = font;
        device_font.setPixelSize(
            std::max(1, qRound(font.pointSizeF() * printer.logicalDpiY() / 72.0)));
        m_raw = QRawFont::fromFont(device_font);
        QString all(256, Qt::Uninitialized);
        for (int byte = 0; byte < 256; ++byte)
            all[byte] = ansi_char(static_cast<unsigned char>(byte));
        const QList<quint32> glyphs =
            m_raw.isValid() ? m_raw.glyphIndexesForString(all) : QList<quint32>();
        m_glyph_runs = glyphs.size() == 256;
        if (m_glyph_runs) {
            const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs);
            for (int byte = 0; byte < 256; ++byte) {
                m_glyph[byte] = glyphs[byte];
                m_advance[byte] = advances[byte].x();
            }
        }
    }

    int text_width(std::string_view text) override {
        // Characters of a UTF-8 text are shaped by Qt, with its font fallback for the scripts
        // the printer font lacks.
        if (unicode_line(text)) return m_metrics.horizontalAdvance(utf8_text(text));
        if (!m_glyph_runs) return m_metrics.horizontalAdvance(ansi_text(text));
        double width = 0;
        for (const char c : text)
            width += m_advance[static_cast<unsigned char>(c)];
        return static_cast<int>(std::min<double>(std::ceil(width), INT_MAX));
    }

    bool new_page() override {
        if (!m_started) {
            // The document starts with its first printed page, so a print that prints no page
            // makes no file and sends nothing.
            m_started = true;
            if (!m_painter.begin(&m_printer)) {
                m_begin_failed = true;
                return false;
            }
        } else if (!m_printer.newPage()) {
            return false;
        }
        m_painter.setFont(m_font);
        m_painter.setPen(Qt::black);
        m_painter.setClipRect(0, 0, m_frame.right_edge, m_frame.page_bottom + 1);
        return true;
    }

    void draw_text(int x, int y, std::string_view text) override {
        // Qt draws text from its baseline; the layout gives the top of the row.
        const QPointF at(x, y + m_metrics.ascent());
        if (unicode_line(text)) {
            m_painter.drawText(at, utf8_text(text));
            return;
        }
        if (!m_glyph_runs) {
            m_painter.drawText(at, ansi_text(text));
            return;
        }
        m_glyphs.resize(static_cast<qsizetype>(text.size()));
        m_positions.resize(static_cast<qsizetype>(text.size()));
        double pen = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            m_glyphs[static_cast<qsizetype>(i)] = m_glyph[byte];
            m_positions[static_cast<qsizetype>(i)] = QPointF(pen, 0);
            pen += m_advance[byte];
        }
        QGlyphRun run;
        run.setRawFont(m_raw);
        run.setGlyphIndexes(m_glyphs);
        run.setPositions(m_positions);
        m_painter.drawGlyphRun(at, run);
    }

    bool cancelled() override {
        if (!m_cancelled || m_poll.elapsed() < kCancelPollMs) return false;
        m_poll.restart();
        return m_cancelled();
    }

    bool started() const { return m_started && !m_begin_failed; }

  private:
    // A line of a UTF-8 text beyond ASCII: its bytes are no Windows-1252 glyphs.
    bool unicode_line(std::string_view text) const {
        return utf8 && std::any_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    }
    static QString utf8_text(std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

  public:
    bool begin_failed() const { return m_begin_failed; }
    bool end() { return m_painter.end(); }

  private:
    QPrinter& m_printer;
    QFont m_font;
    QFontMetrics m_metrics;
    const engine::PageFrame& m_frame;
    const std::function<bool()>& m_cancelled;
    QPainter m_painter;
    QElapsedTimer m_poll;
    QRawFont m_raw;
    bool m_glyph_runs = false; // lines are drawn as glyph runs of m_raw
    std::array<quint32, 256> m_glyph{};
    std::array<double, 256> m_advance{};
    QList<quint32> m_glyphs; // the run being drawn, kept to spare allocations
    QList<QPointF> m_positions;
    bool m_started = false;
    bool m_begin_failed = false;
};

// The printer's page: the printable area as the painter sees it, and what lies outside it.
engine::DeviceMetrics device_metrics(QPrinter& printer) {
    printer.setFullPage(false);
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF minimum = layout.minimumMargins();
    // The margins of the layout are the program's own (from the registry); Qt's are kept at
    // what the printer cannot print, so that the painter's origin is the printable corner.
    printer.setPageMargins(minimum, QPageLayout::Millimeter);
    engine::DeviceMetrics device;
    device.dpi_x = printer.logicalDpiX();
    device.dpi_y = printer.logicalDpiY();
    const QRect area = printer.pageRect(QPrinter::DevicePixel).toRect();
    device.printable_width = area.width();
    device.printable_height = area.height();
    device.unprintable = {hundredths(minimum.left()), hundredths(minimum.top()),
                          hundredths(minimum.right()), hundredths(minimum.bottom())};
    return device;
}

// A PDF file that the writer could not finish (a full disk) lacks its end marker.
bool pdf_complete(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8) return false;
    file.seek(std::max<qint64>(0, file.size() - 64));
    return file.readAll().contains("%%EOF");
}

// Keeps Qt's own notes (missing runtime directories, fonts) off the terminal's screen while
// the terminal prints.
void quiet_messages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

QFont make_printer_font(const platform::FontSettings& values) {
    QFont font(QString::fromStdString(values.face_name));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(values.dec_point_size > 0 && values.dec_point_size < 100'000
                           ? values.dec_point_size / 10.0
                           : 12.0);
    font.setWeight(static_cast<QFont::Weight>(
        std::clamp<int>(values.weight > 0 ? static_cast<int>(values.weight) : 400, 100, 900)));
    font.setItalic((values.italic & 0xFF) != 0);
    font.setUnderline((values.underline & 0xFF) != 0);
    font.setStrikeOut((values.strike_out & 0xFF) != 0);
    return font;
}

platform::FontSettings printer_font_values(const QFont& font,
                                           const platform::FontSettings& previous) {
    platform::FontSettings v = previous;
    v.dec_point_size = static_cast<std::uint32_t>(std::max(1, qRound(font.pointSizeF() * 10)));
    v.weight = static_cast<std::uint32_t>(font.weight());
    v.italic = font.italic() ? 1 : 0;
    v.underline = font.underline() ? 1 : 0;
    v.strike_out = font.strikeOut() ? 1 : 0;
    v.face_name = font.family().toStdString();
    return v;
}

engine::PrintOutcome print_on_printer(QPrinter& printer, const engine::PrintRequest& request,
                                      const QString& where) {
    engine::PrintOutcome outcome;
    outcome.where = where.toStdString();
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
    const QString pdf_path = printer.outputFileName();
    if (pdf) {
        if (platform::Outcome problem = engine::pdf_folder_problem(pdf_path.toStdString());
            problem.failed()) {
            outcome.error = problem.error;
            outcome.message = std::move(problem.message);
            return outcome;
        }
    }
    printer.setCopyCount(1);
    printer.setDocName(file_name_text(request.document_name));
    const QFont font = make_printer_font(request.font);
    // A font the user chose and does not have is named; the default face is a name from
    // another system, and any fixed-pitch font standing in for it is what the user expects.
    const QString face = QString::fromStdString(request.font.face_name);
    const QFontInfo info(font);
    const bool default_stand_in =
        request.font.face_name == platform::default_printer_font().face_name && info.fixedPitch();
    if (const QString used = info.family();
        used.compare(face, Qt::CaseInsensitive) != 0 && !default_stand_in) {
        outcome.note = "the font \"" + request.font.face_name + "\" is not installed, \"" +
                       used.toStdString() + "\" was used";
    }
    const engine::DeviceMetrics device = device_metrics(printer);
    const QFontMetrics metrics(font, &printer);
    const engine::PageFrame frame =
        engine::page_frame(device, engine::effective_margins(request.margins, device.unprintable),
                           metrics.lineSpacing());
    QtPagePainter painter(printer, font, frame, request.cancelled);
    painter.utf8 = request.utf8;
    outcome.totals =
        engine::print_pages(*request.lines, request.range(), request.settings, request.last_column,
                            frame, request.wrap, request.choice, painter);
    if (painter.begin_failed()) {
        outcome.error = EIO;
        outcome.message = pdf ? "Cannot write \"" + pdf_path.toStdString() + "\": nothing printed"
                              : "Cannot start printing on " + outcome.where;
        return outcome;
    }
    if (!painter.started()) return outcome; // no page in the range: nothing was sent
    if (outcome.totals.cancelled) {
        printer.abort();
        painter.end();
        if (pdf) QFile::remove(pdf_path);
        return outcome;
    }
    const bool ended = painter.end();
    if (outcome.totals.failed || !ended || (pdf && !pdf_complete(pdf_path))) {
        if (pdf) QFile::remove(pdf_path);
        outcome.error = EIO;
        outcome.message = pdf ? "Writing \"" + pdf_path.toStdString() +
                                    "\" failed (is the disk full?): the file was removed"
                              : "Printing failed on " + outcome.where;
    }
    return outcome;
}

OffscreenPrintService::OffscreenPrintService() = default;
OffscreenPrintService::~OffscreenPrintService() = default;

platform::Outcome OffscreenPrintService::ensure_application() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (qobject_cast<QGuiApplication*>(app)) return {};
        return platform::failure(ENOTSUP,
                                 "Printing needs Qt's graphics, which this run did not start");
    }
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    if (qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH") &&
        platforms.entryList({QStringLiteral("*qoffscreen*")}, QDir::Files).isEmpty()) {
        return platform::failure(ENOTSUP, "Printing needs Qt's offscreen platform plugin (" +
                                              platforms.path().toStdString() +
                                              "/libqoffscreen.so), which is not installed");
    }
    // The printer draws without a display; the shell and other children keep the platform
    // the user set.
    const QByteArray previous = qgetenv("QT_QPA_PLATFORM");
    const bool had_previous = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
    if (had_previous)
        qputenv("QT_QPA_PLATFORM", previous);
    else
        qunsetenv("QT_QPA_PLATFORM");
    return {};
}

engine::PrintOutcome OffscreenPrintService::print(const engine::PrintDestination& destination,
                                                  const engine::PrintRequest& request) {
    const QtMessageHandler previous_handler = qInstallMessageHandler(quiet_messages);
    engine::PrintOutcome outcome;
    if (platform::Outcome started = ensure_application(); started.failed()) {
        outcome.error = started.error;
        outcome.message = std::move(started.message);
    } else if (!destination.pdf_file.empty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file_name_text(destination.pdf_file));
        outcome = print_on_printer(printer, request, file_name_text(destination.pdf_file));
    } else if (QPrinterInfo::printerInfo(QString::fromStdString(destination.printer)).isNull()) {
        outcome.error = ENOENT;
        outcome.message = "There is no printer \"" + destination.printer + "\": nothing printed";
    } else {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QString::fromStdString(destination.printer));
        outcome = print_on_printer(printer, request, QString::fromStdString(destination.printer));
    }
    qInstallMessageHandler(previous_handler);
    return outcome;
}

} // namespace ko::frontend
