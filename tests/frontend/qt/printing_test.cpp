/*
 * Tests printing through OffscreenPrintService and QtHost's print, page setup and font dialogs,
 * writing PDF files into a temporary folder. Where text matters, the PDF is read back with
 * pdftotext and compared page by page; those tests are skipped when the tool is missing. The error
 * tests check the errno and message in PrintOutcome for a missing folder, an unwritable path, a
 * full disk and an unknown printer, and the note for an unknown font. Dialog tests answer each
 * modal dialog from a zero-delay QTimer callback that runs inside the dialog's event loop. They
 * are skipped when a real printer is installed, because the dialogs would then differ.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/qt/qt_host.hpp"
#include "frontend/qt/qt_printing.hpp"
#include "support/small_tmpfs.hpp"
#include "support/temp_dir.hpp"

namespace ko::frontend {
namespace {

using Pages = std::vector<std::vector<std::string>>;

// std::system returns 0 only when the shell's command -v finds the program.
bool have_pdftotext() {
    return std::system("command -v pdftotext >/dev/null 2>&1") == 0;
}

// The pages of a PDF file as pdftotext reads them, each a list of its non-empty lines.
Pages pdf_pages(const std::string& path) {
    // The path is quoted for the shell, and "-" sends the text to standard output. pdftotext ends
    // each page with a form feed, which the loop below uses to split pages.
    const std::string command = "pdftotext -layout '" + path + "' - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    // If popen fails the text stays empty: end_line adds nothing, the one empty page is popped,
    // and the result is an empty Pages.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    if (pipe) pclose(pipe);
    Pages pages(1);
    std::string line;
    const auto end_line = [&] {
        // Trailing spaces are trimmed and blank lines dropped, so the comparisons do not depend on
        // layout padding. For example, "a  \n\n\fb\n\f" becomes {{"a"}, {"b"}}.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty()) pages.back().push_back(line);
        line.clear();
    };
    for (const char c : text) {
        if (c == '\n') {
            end_line();
        } else if (c == '\f') {
            end_line();
            pages.emplace_back();
        } else {
            line += c;
        }
    }
    end_line();
    if (pages.back().empty()) pages.pop_back(); // the form feed behind the last page
    return pages;
}

struct PrintFixture : ::testing::Test {
    ko::testing::TempDir dir;
    OffscreenPrintService service;

    // Builds the same request as print() without choosing wrap, page range or destination, for
    // tests that change the font or call the host's dialogs themselves.
    static engine::PrintRequest request_for(files::TextLines& lines) {
        engine::PrintRequest request;
        request.document_name = "notes.txt";
        request.lines = &lines;
        request.margins = {1000, 1000, 1000, 1000}; // 1 cm all round
        request.font = platform::default_printer_font();
        request.font.face_name = "Liberation Mono";
        return request;
    }

    engine::PrintOutcome print(files::TextLines& lines, const std::string& pdf,
                               engine::PageChoice choice = {}, bool wrap = true) {
        engine::PrintRequest request;
        request.document_name = "notes.txt";
        request.lines = &lines;
        request.wrap = wrap;
        request.choice = choice;
        // Margins are in hundredths of a millimetre, so 1000 is 10 mm.
        request.margins = {1000, 1000, 1000, 1000}; // 1 cm all round
        request.font = platform::default_printer_font();
        request.font.face_name = "Liberation Mono";
        engine::PrintDestination destination;
        destination.pdf_file = pdf;
        return service.print(destination, request);
    }
};

TEST_F(PrintFixture, ATextPrintsToAPdfFilePageByPage) {
    if (!have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // pdftotext shows the tab in "beta\ttwo" as a space. The form feed inside "gamma\fdelta"
    // starts page 2, which gives two pages.
    files::VectorLines lines({"alpha one", "beta\ttwo", "gamma\fdelta", "epsilon"});
    const std::string pdf = dir.file("out.pdf");
    const engine::PrintOutcome outcome = print(lines, pdf);
    ASSERT_FALSE(outcome.failed()) << outcome.message;
    EXPECT_EQ(outcome.totals.pages_printed, 2);
    EXPECT_EQ(pdf_pages(pdf), (Pages{{"alpha one", "beta two", "gamma"}, {"delta", "epsilon"}}));
}

TEST_F(PrintFixture, LongLinesWrapWithoutLosingText) {
    if (!have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    std::string long_line;
    // The line reads "w0-w1-...w59-". Joining every row but the last with no separator must give
    // back the exact string, so wrapping may neither drop nor add characters.
    for (int i = 0; i < 60; ++i)
        long_line += "w" + std::to_string(i) + "-";
    files::VectorLines lines({long_line, "after"});
    const std::string pdf = dir.file("wrap.pdf");
    ASSERT_FALSE(print(lines, pdf).failed());
    const Pages pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_GT(pages[0].size(), 2u); // the long line took more than one row
    std::string joined;
    for (std::size_t i = 0; i + 1 < pages[0].size(); ++i)
        joined += pages[0][i];
    EXPECT_EQ(joined, long_line);
    EXPECT_EQ(pages[0].back(), "after");
}

TEST_F(PrintFixture, CopiesAndRangesGiveThePagesAskedFor) {
    if (!have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Form feeds make three pages, of which pages 2 to 3 are chosen. Uncollated, each page comes
    // twice in turn; collated, the whole range comes twice.
    files::VectorLines lines({"one\ftwo\fthree"});
    const std::string pdf = dir.file("copies.pdf");
    engine::PageChoice choice;
    choice.from_page = 2;
    choice.to_page = 3;
    choice.copies = 2;
    ASSERT_FALSE(print(lines, pdf, choice).failed());
    EXPECT_EQ(pdf_pages(pdf), (Pages{{"two"}, {"two"}, {"three"}, {"three"}}));
    choice.collate = true;
    ASSERT_FALSE(print(lines, pdf, choice).failed());
    EXPECT_EQ(pdf_pages(pdf), (Pages{{"two"}, {"three"}, {"two"}, {"three"}}));
}

TEST_F(PrintFixture, NothingToPrintMakesNoFile) {
    files::VectorLines lines({"only one page"});
    const std::string pdf = dir.file("none.pdf");
    engine::PageChoice past_the_end;
    // The text has a single page, so a range starting at page 5 selects nothing. This is not a
    // failure, writes no file, and the message says "nothing printed".
    past_the_end.from_page = 5;
    const engine::PrintOutcome outcome = print(lines, pdf, past_the_end);
    EXPECT_FALSE(outcome.failed());
    EXPECT_EQ(outcome.totals.pages_printed, 0);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_NE(engine::print_outcome_message(outcome).find("nothing printed"), std::string::npos);
}

TEST_F(PrintFixture, AMissingFolderIsReported) {
    files::VectorLines lines({"text"});
    const std::string pdf = dir.file("no/such/folder/out.pdf");
    const engine::PrintOutcome outcome = print(lines, pdf);
    EXPECT_EQ(outcome.error, ENOENT);
    EXPECT_NE(outcome.message.find("does not exist"), std::string::npos) << outcome.message;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PrintFixture, AFileThatCannotBeWrittenIsReported) {
    files::VectorLines lines({"text"});
    // A folder stands where the file would go: nobody can write it, root included.
    std::filesystem::create_directory(dir.file("taken.pdf"));
    const engine::PrintOutcome outcome = print(lines, dir.file("taken.pdf"));
    EXPECT_EQ(outcome.error, EIO);
    EXPECT_NE(outcome.message.find("Cannot write"), std::string::npos) << outcome.message;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.pdf")));
}

TEST_F(PrintFixture, AFullDiskIsReportedAndTheBrokenFileRemoved) {
    std::filesystem::create_directory(dir.file("disk"));
    // Mounting the small file system needs root; without it the test is skipped.
    ko::testing::SmallTmpfs disk(dir.file("disk"), 64);
    if (!disk.mounted()) GTEST_SKIP() << "a small file system needs root";
    std::vector<std::string> text;
    // 20000 lines overflow the small disk. The outcome must be EIO with "disk full", and the
    // partial PDF must be gone.
    for (int i = 0; i < 20000; ++i)
        text.push_back("line " + std::to_string(i) + " of a text far larger than the disk");
    files::VectorLines lines(text);
    const std::string pdf = dir.file("disk/out.pdf");
    const engine::PrintOutcome outcome = print(lines, pdf);
    EXPECT_EQ(outcome.error, EIO);
    EXPECT_NE(outcome.message.find("disk full"), std::string::npos) << outcome.message;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PrintFixture, AFontThatIsNotInstalledIsNamed) {
    files::VectorLines lines({"text"});
    engine::PrintRequest request = request_for(lines);
    // A face that is not installed still prints the page. The face is named only in the outcome's
    // note, not as an error.
    request.font.face_name = "No Such Face At All";
    engine::PrintDestination destination;
    destination.pdf_file = dir.file("font.pdf");
    const engine::PrintOutcome outcome = service.print(destination, request);
    ASSERT_FALSE(outcome.failed()) << outcome.message;
    EXPECT_EQ(outcome.totals.pages_printed, 1);
    EXPECT_NE(engine::print_outcome_message(outcome).find(
                  "the font \"No Such Face At All\" is not installed"),
              std::string::npos)
        << engine::print_outcome_message(outcome);
    // An installed font is not remarked on, nor a fixed-pitch one standing in for the default.
    request.font.face_name = "Liberation Mono";
    EXPECT_TRUE(service.print(destination, request).note.empty());
    request.font = platform::default_printer_font();
    EXPECT_TRUE(service.print(destination, request).note.empty());
}

TEST_F(PrintFixture, AnUnknownPrinterIsReported) {
    files::VectorLines lines({"text"});
    engine::PrintRequest request;
    request.lines = &lines;
    engine::PrintDestination destination;
    // An unknown printer name fails with ENOENT, and the message names the printer.
    destination.printer = "no-such-printer-anywhere";
    const engine::PrintOutcome outcome = service.print(destination, request);
    EXPECT_EQ(outcome.error, ENOENT);
    EXPECT_NE(outcome.message.find("no-such-printer-anywhere"), std::string::npos)
        << outcome.message;
}

// The window's print dialog, accepted as it comes up: with no printer installed it offers a
// PDF file beside the text, and the selection only when a block is marked.
TEST_F(PrintFixture, ThePrintDialogPrintsToThePdfFileItOffers) {
    if (!have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed: the dialog would offer it instead of a file";
    FrontendContext ctx;
    QWidget frame;
    QtHost host(ctx, &frame);
    files::VectorLines lines({"first", "second", "third"});
    engine::PrintRequest request = request_for(lines);
    request.document_name = dir.file("notes.txt");

    for (const bool block : {false, true}) {
        // This block prints only "second", as the expected pages below show.
        if (block) request.block = files::WriteRange{2, 1, 2, INT32_MAX, false};
        // Removing the PDF from the previous round means the check below reads only this round's
        // file.
        std::filesystem::remove(dir.file("notes.txt.pdf"));
        // Set to the opposite of the expected value, so that a callback that never ran makes the
        // check after print_dialog fail in both rounds.
        bool selection_offered = !block;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            selection_offered = dialog->testOption(QAbstractPrintDialog::PrintSelection);
            if (block) {
                // The selection's choice of the dialog's range box.
                for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
                    // Removing '&' drops the mnemonic marker from the button text before the
                    // comparison.
                    if (b->text().remove('&') == QStringLiteral("Selection")) b->click();
                }
            }
            dialog->accept();
        });
        engine::PrintOutcome outcome;
        ASSERT_EQ(host.print_dialog(request, outcome), engine::DialogResult::Confirmed);
        EXPECT_EQ(selection_offered, block);
        EXPECT_FALSE(outcome.failed()) << outcome.message;
        EXPECT_EQ(outcome.totals.pages_printed, 1);
        const Pages expected = block ? Pages{{"second"}} : Pages{{"first", "second", "third"}};
        EXPECT_EQ(pdf_pages(dir.file("notes.txt.pdf")), expected);
        // The frame is disabled while the print runs and must be enabled again afterwards.
        EXPECT_TRUE(frame.isEnabled()); // the frame takes input again
    }

    // A rejected dialog returns Cancelled.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        qobject_cast<QDialog*>(dialog)->reject();
    });
    engine::PrintOutcome outcome;
    EXPECT_EQ(host.print_dialog(request, outcome), engine::DialogResult::Cancelled);
}

// The box shown while pages go out: its Cancel stops the print at the next line, and the
// unfinished PDF file is removed.
TEST_F(PrintFixture, TheCancelBoxStopsThePrint) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed: the dialog would offer it instead of a file";
    FrontendContext ctx;
    QWidget frame;
    QtHost host(ctx, &frame);
    // 300000 lines keep the print running long enough for the 100 ms timer to find the progress
    // box and press Cancel.
    std::vector<std::string> text(300'000, "a line of the long text to be cancelled");
    files::VectorLines lines(text);
    engine::PrintRequest request = request_for(lines);
    request.document_name = dir.file("long.txt");
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    bool box_seen = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* buttons = top->findChild<QDialogButtonBox*>();
            // The progress box is the visible top-level widget that has a Cancel button and
            // exactly three labels, the first being "Sending". box_seen also requires the frame to
            // be disabled while the box shows.
            if (!top->isVisible() || !buttons || !buttons->button(QDialogButtonBox::Cancel))
                continue;
            const auto labels = top->findChildren<QLabel*>();
            if (labels.size() != 3 || labels[0]->text() != QStringLiteral("Sending")) continue;
            box_seen =
                labels[2]->text() == QStringLiteral("to print spooler.") && !frame.isEnabled();
            buttons->button(QDialogButtonBox::Cancel)->click();
        }
    });
    cancel.start(100);
    engine::PrintOutcome outcome;
    ASSERT_EQ(host.print_dialog(request, outcome), engine::DialogResult::Confirmed);
    cancel.stop();
    EXPECT_TRUE(box_seen);
    EXPECT_TRUE(outcome.totals.cancelled);
    // Fewer than 300000 / 60 = 5000 pages printed means Cancel stopped the print early. The
    // unfinished PDF is removed and the frame is enabled again.
    EXPECT_LT(outcome.totals.pages_printed, 300'000 / 60);
    EXPECT_FALSE(std::filesystem::exists(dir.file("long.txt.pdf")));
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_NE(engine::print_outcome_message(outcome).find("Printing cancelled"), std::string::npos);
}

// Page setup and the font dialog work with no printer installed (against a PDF printer), and
// confirming them unchanged gives back the stored values.
TEST(PrinterDialogs, ConfirmedUnchangedTheyKeepTheStoredValues) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed: page setup would be the system's dialog";
    FrontendContext ctx;
    QWidget frame;
    QtHost host(ctx, &frame);
    platform::PrinterMargins margins{1500, 2000, 1250, 3000};
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    // Accepted unchanged, page setup must give back all four stored margins exactly.
    ASSERT_EQ(host.page_setup_dialog(margins), engine::DialogResult::Confirmed);
    EXPECT_EQ(margins.left, 1500u);
    EXPECT_EQ(margins.top, 2000u);
    EXPECT_EQ(margins.right, 1250u);
    EXPECT_EQ(margins.bottom, 3000u);

    platform::FontSettings font = platform::default_printer_font();
    font.face_name = "Liberation Mono";
    font.dec_point_size = 120;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    ASSERT_EQ(host.printer_font_dialog(font), engine::DialogResult::Confirmed);
    EXPECT_EQ(font.dec_point_size, 120u);
    EXPECT_EQ(font.face_name, "Liberation Mono");
    // Confirmed as it opened, the dialog keeps the upright style and the weight, also of a
    // face whose styles list a slanted one first.
    EXPECT_EQ(font.italic, 0u);
    // Confirming the font dialog unchanged keeps italic at 0 and weight at 400, as stored.
    EXPECT_EQ(font.weight, 400u);
    font.face_name = "DejaVu Sans Mono";
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    ASSERT_EQ(host.printer_font_dialog(font), engine::DialogResult::Confirmed);
    EXPECT_EQ(font.italic, 0u);
    EXPECT_EQ(font.weight, 400u);

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    // A rejected page setup returns Cancelled.
    EXPECT_EQ(host.page_setup_dialog(margins), engine::DialogResult::Cancelled);

    // A changed margin comes back in hundredths of a millimetre.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* left = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("Left"));
        ASSERT_NE(left, nullptr);
        // 25.4 mm comes back as 25.4 × 100 = 2540 hundredths of a millimetre; bottom keeps its
        // 3000.
        left->setValue(25.4);
        qobject_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_EQ(host.page_setup_dialog(margins), engine::DialogResult::Confirmed);
    EXPECT_EQ(margins.left, 2540u);
    EXPECT_EQ(margins.bottom, 3000u);
}

TEST(PrinterFont, ConfirmingTheDialogAgainKeepsTheSize) {
    // Sizes in tenths of a point, including 95, 105 and 145, which are not whole points, must
    // survive three round trips through make_printer_font and printer_font_values without
    // drifting.
    for (const std::uint32_t tenths : {80u, 95u, 100u, 105u, 120u, 145u}) {
        platform::FontSettings v = platform::default_printer_font();
        v.dec_point_size = tenths;
        for (int round = 0; round < 3; ++round)
            v = printer_font_values(make_printer_font(v), v);
        EXPECT_EQ(v.dec_point_size, tenths);
    }
}

TEST(PrinterFont, DamagedSizesFallBackToTwelvePoints) {
    platform::FontSettings v = platform::default_printer_font();
    // Both a size of 0 and the largest uint32 value give a 12-point font.
    v.dec_point_size = 0;
    EXPECT_DOUBLE_EQ(make_printer_font(v).pointSizeF(), 12.0);
    v.dec_point_size = 0xFFFFFFFFu;
    EXPECT_DOUBLE_EQ(make_printer_font(v).pointSizeF(), 12.0);
}

} // namespace
} // namespace ko::frontend
