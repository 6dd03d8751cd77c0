#pragma once
// Printing with Qt: a page painter over QPainter on a QPrinter, the printer font, and the print
// service the terminal uses, which prints through Qt without a display.

#include <QFont>
#include <QString>
#include <functional>
#include <memory>

#include "engine/print/print_service.hpp"

class QPrinter;
class QGuiApplication;

namespace ko::frontend {

// The stored printer font as a QFont; a size of 0 or less (a damaged value) gives 12 points.
QFont make_printer_font(const platform::FontSettings& values);
// The values to store for `font`: the size as its point size × 10, rounded, so that confirming
// the font dialog again never changes it.
platform::FontSettings printer_font_values(const QFont& font,
                                           const platform::FontSettings& previous);

// Prints the request on `printer`, which names its printer or PDF file; the printer's own copy
// count is set to 1, since the layout prints the copies. `where` names the output in messages.
engine::PrintOutcome print_on_printer(QPrinter& printer, const engine::PrintRequest& request,
                                      const QString& where);

// The printer behind the terminal's PRINT_P: Qt's printing with the offscreen platform. A Qt
// application is made at the first print when the program has none.
class OffscreenPrintService final : public engine::PrintService {
  public:
    OffscreenPrintService();
    ~OffscreenPrintService() override;
    engine::PrintOutcome print(const engine::PrintDestination& destination,
                               const engine::PrintRequest& request) override;

  private:
    // Makes the application when there is none; failed() with the reason when that cannot be
    // done.
    platform::Outcome ensure_application();
    std::unique_ptr<QGuiApplication> m_application;
    int m_argc = 1;
    char m_program[3] = {'k', 'o', '\0'};
    char* m_argv[2] = {m_program, nullptr};
};

} // namespace ko::frontend
