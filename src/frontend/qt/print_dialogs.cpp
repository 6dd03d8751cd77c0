// The window's printer dialogs: page setup, the printer font, the print dialog with its cancel
// box while pages are sent.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "engine/core/engine_state.hpp"
#include "engine/print/print_service.hpp"
#include "frontend/qt/qt_host.hpp"
#include "frontend/qt/qt_printing.hpp"
#include "frontend/qt/screen_font.hpp"
#include "frontend/qt/win1252.hpp"

namespace ko::frontend {

namespace {

// The printer of the last print dialog, else the system's default one; with no printer
// installed, a PDF file beside the text.
void choose_printer(QPrinter& printer, const QString& last_printer, const QString& last_pdf,
                    const std::string& document) {
    // A PDF file answered in the last print dialog wins over every printer, so later prints go to
    // that same file.
    if (!last_pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(last_pdf);
        return;
    }
    // The last printer is used only while the system still lists it; otherwise the default printer
    // is tried.
    if (!last_printer.isEmpty() && !QPrinterInfo::printerInfo(last_printer).isNull()) {
        printer.setPrinterName(last_printer);
        return;
    }
    const QPrinterInfo default_printer = QPrinterInfo::defaultPrinter();
    if (!default_printer.isNull()) {
        printer.setPrinterName(default_printer.printerName());
        return;
    }
    // With no printer, the output is the document's name as file_name_text gives it with ".pdf"
    // appended; an empty name becomes "ko" first.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file_name_text(document.empty() ? "ko" : document) + ".pdf");
}

// The box shown while pages go to the spooler; Cancel stops at the next line.
class CancelBox final : public QDialog {
  public:
    CancelBox(const QString& name, QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("ko"));
        // Modeless: print_dialog shows the box and keeps running the print loop instead of waiting
        // in exec.
        setModal(false);
        auto* layout = new QVBoxLayout(this);
        for (const QString& text :
             {QStringLiteral("Sending"), name, QStringLiteral("to print spooler.")}) {
            auto* label = new QLabel(text, this);
            label->setAlignment(Qt::AlignCenter);
            label->setTextFormat(Qt::PlainText);
            layout->addWidget(label);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelled = true; });
    }
    // Esc and the close button only set the flag instead of hiding the box; print_dialog hides it
    // once the pages stop, and the print loop sees the flag at its next poll.
    void reject() override { cancelled = true; }
    bool cancelled = false;
};

// Qt's page-setup dialog takes only the system's printers; for a PDF file (no printer
// installed) the margins are asked here.
class MarginsDialog final : public QDialog {
  public:
    // The boxes go in left, top, right, bottom order, and margins() reads them back by that index.
    // Two decimals are hundredths of a millimetre, the unit the engine keeps.
    MarginsDialog(const QMarginsF& mm, QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Page Setup"));
        auto* form = new QFormLayout(this);
        const std::pair<const char*, double> fields[] = {
            {"Left", mm.left()}, {"Top", mm.top()}, {"Right", mm.right()}, {"Bottom", mm.bottom()}};
        for (const auto& [name, value] : fields) {
            auto* box = new QDoubleSpinBox(this);
            box->setObjectName(QString::fromLatin1(name));
            box->setRange(0, 1000);
            box->setDecimals(2);
            box->setSuffix(QStringLiteral(" mm"));
            box->setValue(value);
            form->addRow(QString::fromLatin1(name) + QStringLiteral(":"), box);
            m_boxes.push_back(box);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    QMarginsF margins() const {
        return {m_boxes[0]->value(), m_boxes[1]->value(), m_boxes[2]->value(), m_boxes[3]->value()};
    }

  private:
    std::vector<QDoubleSpinBox*> m_boxes;
};

void show_error_box(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                    QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

// The engine's margins are hundredths of a millimetre: 2500 is shown as 25.00 mm. Each side is
// raised to the printer's minimum, so a stored 0 with a 4.2 mm minimum shows as 4.2. `margins` is
// written only on Confirmed.
engine::DialogResult QtHost::page_setup_dialog(platform::PrinterMargins& margins) {
    QPrinter printer(QPrinter::HighResolution);
    choose_printer(printer, m_printer_name, m_pdf_file, engine::engine().current_name);
    QPageLayout layout = printer.pageLayout();
    // Millimetres, so minimumMargins compares with the converted values.
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF minimum = layout.minimumMargins();
    const QMarginsF wanted(std::max(margins.left / 100.0, minimum.left()),
                           std::max(margins.top / 100.0, minimum.top()),
                           std::max(margins.right / 100.0, minimum.right()),
                           std::max(margins.bottom / 100.0, minimum.bottom()));
    // Set on the printer so QPageSetupDialog starts from them; the PDF path hands `wanted` to
    // MarginsDialog instead.
    printer.setPageMargins(wanted, QPageLayout::Millimeter);
    QMarginsF chosen;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        MarginsDialog dialog(wanted, m_frame);
        const int result = dialog.exec();
        drop_dialog_mouse();
        if (result != QDialog::Accepted) return engine::DialogResult::Cancelled;
        chosen = dialog.margins();
    } else {
        // A paper and orientation chosen in an earlier page setup of this run are restored before
        // the dialog opens.
        if (m_page_size.isValid()) {
            printer.setPageSize(m_page_size);
            printer.setPageOrientation(m_orientation);
        }
        QPageSetupDialog dialog(&printer, m_frame);
        const int result = dialog.exec();
        drop_dialog_mouse();
        if (result != QDialog::Accepted) return engine::DialogResult::Cancelled;
        // Read back from the printer, which the dialog changed in place.
        chosen = printer.pageLayout().margins(QPageLayout::Millimeter);
        // The paper and its orientation are kept for the prints of this run.
        m_page_size = printer.pageLayout().pageSize();
        m_orientation = printer.pageLayout().orientation();
    }
    // Back to hundredths, rounded to nearest and clamped at zero: 4.236 mm gives 423.6, rounded to
    // 424.
    const auto hundredths = [](double mm) {
        return static_cast<std::uint32_t>(std::max(0L, std::lround(mm * 100.0)));
    };
    margins = {hundredths(chosen.left()), hundredths(chosen.top()), hundredths(chosen.right()),
               hundredths(chosen.bottom())};
    return engine::DialogResult::Confirmed;
}

// The dialog starts from the current printer font and lists only scalable fonts. On OK the new
// settings are built from the chosen font and the old ones; on Cancel `font` stays untouched.
engine::DialogResult QtHost::printer_font_dialog(platform::FontSettings& font) {
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, drawn_font(make_printer_font(font)), m_frame,
                             QStringLiteral("Print Font"), QFontDialog::ScalableFonts);
    drop_dialog_mouse();
    if (!ok) return engine::DialogResult::Cancelled;
    font = printer_font_values(chosen, font);
    return engine::DialogResult::Confirmed;
}

engine::DialogResult QtHost::print_dialog(engine::PrintRequest& request,
                                          engine::PrintOutcome& outcome) {
    QPrinter printer(QPrinter::HighResolution);
    // The same printer choice and kept paper as page setup, so both dialogs agree.
    choose_printer(printer, m_printer_name, m_pdf_file, request.document_name);
    if (m_page_size.isValid()) {
        printer.setPageSize(m_page_size);
        printer.setPageOrientation(m_orientation);
    }
    QPrintDialog dialog(&printer, m_frame);
    // Page range, collation and print to file are always offered; Selection is offered only when
    // the request has a block.
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintPageRange |
                                                       QAbstractPrintDialog::PrintCollateCopies |
                                                       QAbstractPrintDialog::PrintToFile;
    if (request.block) options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    // The page-range fields accept pages 1 to 65535.
    dialog.setMinMax(1, 65535);
    const int result = dialog.exec();
    drop_dialog_mouse();
    if (result != QDialog::Accepted) return engine::DialogResult::Cancelled;

    // Selection counts only with a block; otherwise request.selection is false.
    request.selection = request.block && dialog.printRange() == QAbstractPrintDialog::Selection;
    // from_page and to_page are set only for a page range; otherwise request.choice keeps the
    // values it came with.
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        request.choice.from_page = dialog.fromPage();
        request.choice.to_page = dialog.toPage();
    }
    // At least one copy, even if the printer reports zero.
    request.choice.copies = std::max(1, printer.copyCount());
    request.choice.collate = printer.collateCopies();
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
    // Exactly one of the two is kept and the other cleared, so the next choose_printer follows
    // this answer: a PDF file is tried before any printer.
    m_pdf_file = pdf ? printer.outputFileName() : QString();
    m_printer_name = pdf ? QString() : printer.printerName();
    // The file or printer name that print_on_printer is given for its messages.
    const QString where = pdf ? printer.outputFileName() : printer.printerName();

    // The frame takes no input while the pages go out; the box's Cancel stops them. The box
    // is a window of its own: as a child of the frame it would be disabled with it.
    CancelBox box(file_name_text(request.document_name), nullptr);
    // On top, so the box stays in sight over the disabled frame; it is then centred on the frame.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    if (m_frame) box.move(m_frame->geometry().center() - box.rect().center());
    // The frame is disabled so that the processEvents calls in the print loop deliver no editing
    // input.
    if (m_frame) m_frame->setEnabled(false);
    // The print loop polls this callback. Each call runs pending events so the box repaints and
    // its Cancel click arrives, then returns the flag. It holds the local box by reference, which
    // is why it is cleared right after printing.
    request.cancelled = [&box] {
        QCoreApplication::processEvents();
        return box.cancelled;
    };
    outcome = print_on_printer(printer, request, where);
    request.cancelled = nullptr;
    // The frame is enabled again and the box hidden before any error box, so the error box has a
    // usable parent.
    if (m_frame) m_frame->setEnabled(true);
    box.hide();
    drop_dialog_mouse();
    if (outcome.failed()) show_error_box(m_frame, outcome.message);
    // Confirmed even when printing failed or was cancelled; `outcome` carries what happened, and a
    // failure has already been shown.
    return engine::DialogResult::Confirmed;
}

} // namespace ko::frontend
