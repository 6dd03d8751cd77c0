// PRINT_S, PRINT_F and PRINT_P on a host without dialogs: the values are asked on the message
// line and kept in the registry, and the print goes to the installed print service.

#include <filesystem>

#include "engine/core/command_codes.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/print/print_service.hpp"
#include "files/settings_store_format.hpp"
#include "platform/registry.hpp"
#include "platform/registry_keys.hpp"
#include "support/temp_dir.hpp"

namespace ko::engine::testing {
namespace {

// Records what it was asked to print and prints the range on a page per line.
class RecordingService final : public PrintService {
  public:
    PrintOutcome print(const PrintDestination& destination, const PrintRequest& request) override {
        destinations.push_back(destination);
        ranges.push_back(request.range());
        selections.push_back(request.selection);
        wraps.push_back(request.wrap);
        margins.push_back(request.margins);
        choices.push_back(request.choice);
        PrintOutcome outcome;
        outcome.totals.pages_printed = 3;
        return outcome;
    }
    std::vector<PrintDestination> destinations;
    std::vector<files::WriteRange> ranges;
    std::vector<bool> selections;
    std::vector<bool> wraps;
    std::vector<platform::PrinterMargins> margins;
    std::vector<PageChoice> choices;
};

class PrintCommands : public EngineTest {
  protected:
    ko::testing::TempDir dir;
    platform::Registry registry = platform::open_registry(dir.file("registry"));
    RecordingService service;

    void SetUp() override {
        EngineTest::SetUp();
        engine().registry = &registry;
        engine().print_service = &service;
    }
    void answer(const std::string& text) { host.answers.push_back({ScriptedAnswer::Text, text}); }
    // The pages and copies asked last, as the window's print dialog starts: all, once.
    void answer_all_pages_once() {
        answer("all");
        answer("1");
    }
    void run(int code) { execute_command(code, 0, nullptr, nullptr); }
};

TEST_F(PrintCommands, PageSetupKeepsTheMarginsInTheRegistry) {
    answer("500 600 700 800");
    run(PRINT_S);
    const platform::PrinterMargins m = platform::read_printer_margins(registry);
    EXPECT_EQ(m.left, 500u);
    EXPECT_EQ(m.top, 600u);
    EXPECT_EQ(m.right, 700u);
    EXPECT_EQ(m.bottom, 800u);

    for (const char* wrong : {"5 6 7", "1 2 3 4 5", "-1 2 3 4", "a b c d", "1 2 3 999999"}) {
        answer(wrong);
        run(PRINT_S);
        EXPECT_NE(screen.message_line().find("Give four margins"), std::string::npos) << wrong;
        EXPECT_EQ(platform::read_printer_margins(registry).left, 500u) << wrong;
    }
    // The prompt offers the stored margins.
    host.answers.push_back({ScriptedAnswer::Cancel, ""});
    run(PRINT_S);
    EXPECT_NE(host.asked.back().prompt.find("left top right bottom"), std::string::npos);
}

TEST_F(PrintCommands, PrinterFontKeepsTenthsOfAPointAndTheFace) {
    answer("10.5 Liberation Mono");
    run(PRINT_F);
    platform::FontSettings font =
        platform::read_font(registry, platform::kKeyPrinter, platform::default_printer_font());
    EXPECT_EQ(font.dec_point_size, 105u);
    EXPECT_EQ(font.face_name, "Liberation Mono");

    answer("9"); // the size alone keeps the face
    run(PRINT_F);
    font = platform::read_font(registry, platform::kKeyPrinter, platform::default_printer_font());
    EXPECT_EQ(font.dec_point_size, 90u);
    EXPECT_EQ(font.face_name, "Liberation Mono");

    for (const char* wrong : {"big", "0 Courier", "5000 Courier", "nan Courier"}) {
        answer(wrong);
        run(PRINT_F);
        EXPECT_NE(screen.message_line().find("Give the size"), std::string::npos) << wrong;
    }
    EXPECT_EQ(platform::read_font(registry, platform::kKeyPrinter, platform::default_printer_font())
                  .dec_point_size,
              90u);
}

TEST_F(PrintCommands, PrintAsksWhereAndHandsTheTextToTheService) {
    open_text({"one", "two", "three"});
    platform::write_printer_margins(registry, {100, 200, 300, 400});
    answer(dir.file("out.pdf"));
    answer_all_pages_once();
    run(PRINT_P);
    ASSERT_EQ(service.destinations.size(), 1u);
    EXPECT_EQ(service.destinations[0].pdf_file, dir.file("out.pdf"));
    EXPECT_TRUE(service.destinations[0].printer.empty());
    EXPECT_FALSE(service.selections[0]);
    EXPECT_EQ(service.margins[0].bottom, 400u);
    EXPECT_EQ(screen.message_line(), "Printed 3 pages to " + dir.file("out.pdf"));

    answer("laser");
    answer_all_pages_once();
    run(PRINT_P);
    ASSERT_EQ(service.destinations.size(), 2u);
    EXPECT_EQ(service.destinations[1].printer, "laser");
}

// A line longer than the paper is wide is wrapped unless the user turned wrapping off: it is
// on when the program starts, without a settings store and with a fresh one.
TEST_F(PrintCommands, PrintWrapIsOnAtStartAndToggles) {
    EXPECT_TRUE(files::StoreSettings{}.print_wrap);
    open_text({std::string(300, 'x')});
    answer(dir.file("a.pdf"));
    answer_all_pages_once();
    run(PRINT_P);
    run(PRINT_W);
    EXPECT_EQ(screen.message_line(), "Print wrap is off");
    answer(dir.file("b.pdf"));
    answer_all_pages_once();
    run(PRINT_P);
    EXPECT_EQ(service.wraps, (std::vector<bool>{true, false}));
}

TEST_F(PrintCommands, AMarkedBlockCanBePrintedAlone) {
    open_text({"one", "two", "three"});
    run(BLOCK_ALL);
    answer("laser");
    host.answers.push_back({ScriptedAnswer::Yes, ""});
    answer_all_pages_once();
    run(PRINT_P);
    ASSERT_EQ(service.selections.size(), 1u);
    EXPECT_TRUE(service.selections[0]);
    EXPECT_EQ(service.ranges[0].last_line, 3);
    EXPECT_EQ(host.asked[host.asked.size() - 3].prompt, "Print the marked block only ?");

    answer("laser");
    host.answers.push_back({ScriptedAnswer::No, ""});
    answer_all_pages_once();
    run(PRINT_P);
    ASSERT_EQ(service.selections.size(), 2u);
    EXPECT_FALSE(service.selections[1]);
}

TEST_F(PrintCommands, BadDestinationsPrintNothingAndSaySo) {
    open_text({"one"});
    answer(dir.file("no/such/folder/out.pdf"));
    run(PRINT_P);
    EXPECT_NE(screen.message_line().find("does not exist"), std::string::npos);

    // An existing file is overwritten only when the user says so.
    dir.write("old.pdf", "keep");
    answer(dir.file("old.pdf"));
    host.answers.push_back({ScriptedAnswer::No, ""});
    run(PRINT_P);
    EXPECT_TRUE(service.destinations.empty());

    engine().print_service = nullptr;
    answer("laser");
    run(PRINT_P);
    EXPECT_NE(screen.message_line().find("Printing is not available"), std::string::npos);
}

// The pages and copies are asked on the message line, from the window dialog's defaults;
// an answer that is none is refused and asked again, a cancel prints nothing.
TEST_F(PrintCommands, PagesAndCopiesAreAskedWithTheDialogsDefaults) {
    open_text({"one", "two", "three"});
    answer("laser");
    answer("2-3");
    answer("2");
    run(PRINT_P);
    ASSERT_EQ(service.choices.size(), 1u);
    EXPECT_EQ(service.choices[0].from_page, 2);
    EXPECT_EQ(service.choices[0].to_page, 3);
    EXPECT_EQ(service.choices[0].copies, 2);
    ASSERT_GE(host.asked.size(), 2u);
    EXPECT_EQ(host.asked[host.asked.size() - 2].prompt, "Pages (all, a page, or from-to)");
    EXPECT_EQ(host.asked.back().prompt, "Copies");

    answer("laser");
    answer("3-1"); // refused
    answer("4");
    answer("none"); // refused
    answer("1");
    run(PRINT_P);
    ASSERT_EQ(service.choices.size(), 2u);
    EXPECT_EQ(service.choices[1].from_page, 4);
    EXPECT_EQ(service.choices[1].to_page, 4);
    EXPECT_EQ(service.choices[1].copies, 1);

    answer("laser");
    host.answers.push_back({ScriptedAnswer::Cancel, ""});
    run(PRINT_P);
    EXPECT_EQ(service.choices.size(), 2u);
}

TEST_F(PrintCommands, AnEmptyTextIsNotPrinted) {
    open_text({});
    run(PRINT_P);
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(screen.message_line(), "The text is empty: nothing to print");
}

} // namespace
} // namespace ko::engine::testing
