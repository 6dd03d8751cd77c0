// Start-up between the arguments and the front end, in the test's own process: the order of
// the steps, the options handed to the engine, the files and the keys, the settings store
// read and written, the files opened at the start, and the runs that end at once.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/command_codes.hpp"
#include "engine/core/edit_services.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/navigation/word_chars.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen_headless.hpp"
#include "files/backups.hpp"
#include "files/settings_store.hpp"
#include "startup/run_program.hpp"
#include "startup/startup_run.hpp"
#include "startup_test_helpers.hpp"
#include "storage/fatal.hpp"
#include "support/file_bytes.hpp"

namespace ko::startup {

using ::ko::testing::read_file;
namespace {

using testing::EnvGuard;
using testing::TempDir;

// Gives the folder named by KO_TEST_DATA, or an empty string when it is unset; SetUp skips every
// StartupRun test on the empty string and otherwise points KO_PATH at this folder, from which the
// key tables checked in PreparesInTheProgramsOrder are loaded.
std::string data_dir() {
    const char* d = std::getenv("KO_TEST_DATA");
    return d ? d : "";
}

// Puts the engine, the file commands, the edit services, the word characters, the message hook and
// the fatal hooks back to their empty state. They are process-wide, so a prepared run leaves them
// set for the next one; this is why SetUp, TearDown and every test that prepares more than one run
// call it.
void reset_all() {
    engine::reset_engine();
    engine::reset_file_commands();
    engine::reset_edit_services();
    engine::reset_word_chars();
    engine::install_message_hook(nullptr);
    storage::fatal_state().hooks = storage::FatalHooks{};
}

// Each test runs the start-up in the test's own process, with its own environment, two temporary
// folders, and a headless screen and scripted host in place of a real front end.
class StartupRun : public ::testing::Test {
  protected:
    EnvGuard env;
    TempDir dir;     // the settings store, the registry and the files edited
    TempDir arg_dir; // KO_ARG: no argument files
    engine::HeadlessScreen screen{80, 20};
    // Answers queued in answers are given to the prompts in turn, and asked records each prompt
    // put to it (see WithoutAFileOneWindowAsksForANewFile).
    engine::ScriptedHost host;

    // The variables below are cleared first, so that nothing in the caller's environment changes
    // the options a test expects. KO_ARG then names an empty folder, and KO_CFG and HOME both name
    // dir, so ko.cfg and the .local/state folder lie inside the test's folder.
    void SetUp() override {
        if (data_dir().empty()) GTEST_SKIP() << "KO_TEST_DATA not set";
        for (const char* name : {"KO_ARG", "KO_CFG", "KO_TAB", "KO_WORDCHARS", "EOL_TR", "BOXTABLE",
                                 "MORVA_TERM", "XDG_STATE_HOME"}) {
            env.unset(name);
        }
        env.set("KO_PATH", data_dir());
        env.set("KO_ARG", arg_dir.path());
        env.set("KO_CFG", dir.path());
        env.set("HOME", dir.path());
        // Runs after the variables are set, so the first prepare of the test starts from empty
        // engine state as well as a known environment.
        reset_all();
    }
    // Also resets after the last run, so that hooks pointing at this fixture's screen and host do
    // not outlive it.
    void TearDown() override { reset_all(); }

    // Reads the arguments as the program does (argv[0] = "ko").
    StartupOptions arguments(std::vector<std::string> args) {
        // The program name comes first, as in a real argv, so the options start at index 1.
        args.insert(args.begin(), "ko");
        // The pointers point into the strings of args, so they stay valid only until this function
        // returns.
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        StartupOptions options;
        // No argument hooks are given. Every case here must be one that goes on to a run; the
        // reader's message is printed when it does not.
        const StartupArguments read = read_startup_arguments(static_cast<int>(argv.size()),
                                                             argv.data(), ArgumentHooks{}, options);
        EXPECT_EQ(read.next, ArgumentOutcome::Run) << read.message;
        return options;
    }

    // A context for one prepare: the registry is written to a file in the test's folder, where
    // PreparesInTheProgramsOrder reads it back.
    RunContext fresh_context() {
        RunContext context;
        context.registry_file = dir.file("registry");
        context.settings_error_pause = 0;
        // The SignalHandlers step is still recorded in steps with this set to false, as
        // PreparesInTheProgramsOrder expects.
        context.install_signals = false;
        return context;
    }

    // Prepares a run and puts the headless screen and scripted host in place of a front end.
    int prepare(StartupOptions& options, RunContext& context) {
        // The screen and host are set after prepare_run, so they replace whatever prepare_run
        // installed. They are set even when the status is not 0.
        const int status = prepare_run(options, context);
        engine::engine().screen = &screen;
        engine::engine().host = &host;
        return status;
    }

    // Ends a run as the loop would: every window closed, then the shutdown.
    void end_run(RunContext& context) {
        // FILE_Q closes at most one window per call. The loop stops when no window is left, when
        // the command sets quit, or when a close leaves the count unchanged, which would otherwise
        // loop for ever.
        bool quit = false;
        while (engine::used_windows() > 0 && !quit) {
            const int before = engine::used_windows();
            engine::execute_command(engine::FILE_Q, 0, nullptr, &quit);
            if (engine::used_windows() == before) break;
        }
        // Runs after the windows close. ShutdownWritesTheStoreOnceAndDeletesBackupsUnlessKept
        // shows that it writes ko.cfg, removes backups unless -k was given, and sets
        // context.shut_down.
        shut_down(context);
    }
};

// steps records each start-up stage as it finishes. The list below is compared whole, so an added,
// missing or reordered stage fails the test.
TEST_F(StartupRun, PreparesInTheProgramsOrder) {
    StartupOptions options = arguments({dir.write("a.txt", "one\r\n")});
    RunContext context = fresh_context();
    ASSERT_EQ(prepare(options, context), 0);
    const std::vector<StartupStep> expected = {
        StartupStep::SignalHandlers,   StartupStep::FatalWriter,    StartupStep::SettingsPhase1,
        StartupStep::TabsAndWordChars, StartupStep::OptionsApplied, StartupStep::SettingsPhase2,
        StartupStep::RegistryKeys,     StartupStep::KeyTables,      StartupStep::EngineHooks};
    EXPECT_EQ(context.steps, expected);

    // The hooks of the engine and of the fatal path are in place.
    const engine::EngineHooks& hooks = engine::engine().hooks;
    EXPECT_NE(hooks.read_file, nullptr);
    EXPECT_NE(hooks.confirm_close, nullptr);
    EXPECT_NE(hooks.settings_enter_name, nullptr);
    EXPECT_NE(hooks.settings_store_position, nullptr);
    EXPECT_NE(engine::file_commands().write_store, nullptr);
    EXPECT_NE(storage::fatal_state().hooks.write_message, nullptr);
    EXPECT_NE(storage::fatal_state().hooks.exit_program, nullptr);
    EXPECT_EQ(engine::message_hook(), &engine::status_writer);

    // The key tables of the program directory are loaded and the reader uses them.
    EXPECT_FALSE(context.tables.terminal.entries.empty());
    EXPECT_FALSE(context.tables.definitions.empty());
    EXPECT_EQ(context.reader.tables, &context.tables);

    // The six registry keys exist, in their order.
    const std::string registry = read_file(dir.file("registry"));
    // Each search starts where the previous key was found, so the keys must appear in this order.
    // A key that appears only before the one found before it is not found.
    std::size_t at = 0;
    for (const char* key :
         {"MDIWindow]", "ChildWindow]", "Recent File List]", "Printer]", "Screen]", "Cursor]"}) {
        const std::size_t found = registry.find(std::string("Software\\kowin\\") + key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }

    // The file list holds the file; the store is that of KO_CFG.
    ASSERT_EQ(engine::file_commands().file_list.entries.size(), 1u);
    EXPECT_EQ(engine::file_commands().file_list.entries[0].name, dir.file("a.txt"));
    // KO_CFG names dir, so the store is ko.cfg in it.
    EXPECT_EQ(context.store_path, dir.file("ko.cfg"));
}

// One row of the option table: name labels the case in SCOPED_TRACE, args are the options given
// after "ko", and holds checks the engine and context after prepare.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    std::function<bool(const RunContext&)> holds;
};

TEST_F(StartupRun, OptionsReachTheEngineTheFilesAndTheKeys) {
    using engine::engine;
    using engine::file_commands;
    const std::vector<OptionCase> cases = {
        {"m",
         {"-m"},
         [](const RunContext&) { return file_commands().settings.eol_string == "\r\n"; }},
        {"b",
         {"-b"},
         [](const RunContext&) {
             // Binary mode switches off tab keeping, tab interpreting and trimming all at once.
             return file_commands().settings.binary_mode && !engine().options.keep_tabs &&
                    !engine().options.interpret_tabs && !engine().options.trim_trailing;
         }},
        {"v",
         {"-v"},
         [](const RunContext& c) {
             // Plain -v leaves the store path empty, so positions are neither read nor written.
             // -v+ below is also read-only but keeps the store.
             return engine().options.edit_allowed == 0 && c.store_path.empty() &&
                    !file_commands().settings.edit_allowed;
         }},
        {"v+",
         {"-v+"},
         [](const RunContext& c) {
             return engine().options.edit_allowed == 0 && !c.store_path.empty();
         }},
        {"e", {"-e"}, [](const RunContext&) { return engine().options.escape_display == 1; }},
        {"e-", {"-e-"}, [](const RunContext&) { return file_commands().settings.delete_escapes; }},
        {"a", {"-a"}, [](const RunContext&) { return engine().options.show_high_chars == 0; }},
        {"uni", {"-uni"}, [](const RunContext&) { return engine().options.default_unicode == 1; }},
        {"num", {"-num"}, [](const RunContext&) { return engine().options.line_numbers == 1; }},
        {"syntax=none",
         {"-syntax=none"},
         [](const RunContext&) { return engine().options.syntax_colours == 0; }},
        {"syntax=python",
         {"-syntax=python"},
         [](const RunContext&) { return engine().options.syntax_language == "python"; }},
        {"r", {"-r"}, [](const RunContext&) { return engine().options.hard_return == 0xAB; }},
        {"oem2ansi",
         {"-oem2ansi"},
         [](const RunContext&) { return file_commands().settings.oem_to_ansi; }},
        {"o", {"-o"}, [](const RunContext&) { return file_commands().settings.oem_file; }},
        {"LF2CRLF",
         {"-LF2CRLF"},
         [](const RunContext&) {
             // files::LF2CRLF indexes the table of end-of-line translations; only the flag for the
             // option given is checked.
             return file_commands().settings.eol_translations[files::LF2CRLF];
         }},
        {"backups",
         {"-k", "-sl3", "-st9"},
         [](const RunContext&) {
             // -k turns on keeping backups, -sl3 sets backup_lines to 3 and -st9 sets
             // backup_seconds to 9.
             const engine::FileCommands& fc = file_commands();
             return fc.keep_backups && fc.backup_lines == 3 && fc.backup_seconds == 9;
         }},
        {"t= tabs",
         {"-t=4:9:3S70E"},
         [](const RunContext&) {
             // Worked example: "-t=4:9:3S70E" gives the stops {4, 9}, a spacing of 3 after the S
             // and a last column of 70 before the E.
             const engine::Options& o = engine().options;
             return o.tab_stops == std::vector<std::int32_t>{4, 9} && o.tab_spacing == 3 &&
                    o.last_column == 70;
         }},
        {"w= word characters",
         {"-w=a-c"},
         [](const RunContext&) { return engine::is_word_char('b') && !engine::is_word_char('x'); }},
        {"f key assignment",
         {"-fKEY_F12=make $0"},
         [](const RunContext& c) {
             // One -f option gives exactly one assignment with the text after the '=' and a count
             // of one in the engine's loop.
             return c.tables.assignments.size() == 1 && c.tables.assignments[0].text == "make $0" &&
                    engine().loop.key_assignment_count == 1;
         }},
        {"no option keeps the defaults",
         {},
         [](const RunContext& c) {
             // With no option given, these are the values every other case departs from: "\n" line
             // ends, editing allowed, tabs kept, no trimming, a hard_return of 0, an
             // escape_display of 2, no backups and no key assignments.
             const engine::Options& o = engine().options;
             return file_commands().settings.eol_string == "\n" && o.edit_allowed == 1 &&
                    o.keep_tabs == 1 && o.trim_trailing == 0 && o.hard_return == 0 &&
                    o.escape_display == 2 && !file_commands().keep_backups &&
                    c.tables.assignments.empty();
         }},
    };
    // Every case resets the shared engine state first; otherwise an option set by an earlier case
    // would still hold. SCOPED_TRACE names the failing case.
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_all();
        StartupOptions options = arguments(c.args);
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        EXPECT_TRUE(c.holds(context));
    }
}

// A store is written with values unlike the defaults. The first run must read each of them back
// into the engine options; the second shows that a KO_TAB from the environment overrides the
// stored tab spacing.
TEST_F(StartupRun, StoreHeaderComesBackAndTheEnvironmentTabsWin) {
    files::StoreSettings stored;
    stored.tab_spacing = 4;
    stored.find_word = true;
    stored.find_ignore_case = false;
    stored.indent = false;
    stored.compare_ignore_empty_lines = true;
    stored.history = {"needle"};
    files::FileList list;
    // One stored file entry is written with the settings, so the store holds a file list as a real
    // one would.
    files::enter_name(list, dir.file("x.txt"), files::FilePositions{}, true);
    list.entries[0].positions.state.flags = files::kStateStored;
    ASSERT_EQ(files::write_settings_store(dir.file("ko.cfg"), stored, list, 1000),
              files::StoreStatus::ok);

    {
        StartupOptions options = arguments({});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        const engine::Options& o = engine::engine().options;
        EXPECT_EQ(o.tab_spacing, 4);
        EXPECT_EQ(o.find_word, 1);
        EXPECT_EQ(o.ignore_case, 0);
        EXPECT_EQ(o.auto_indent, 0);
        EXPECT_EQ(o.compare_ignore_empty, 1);
        EXPECT_EQ(context.store_settings.history, std::vector<std::string>{"needle"});
    }
    reset_all();
    {
        // "6S" sets the spacing to 6, replacing the 4 read from the store.
        env.set("KO_TAB", "6S");
        StartupOptions options = arguments({});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        EXPECT_EQ(engine::engine().options.tab_spacing, 6);
    }
}

// Bad tab and word-character values that come from the environment only produce a message on
// standard error. The status of 0 and EngineHooks as the last step show that the start ran to its
// end.
TEST_F(StartupRun, WrongEnvironmentTabsAreReportedAndTheRunGoesOn) {
    env.set("KO_TAB", "x:y");
    env.set("KO_WORDCHARS", "a-");
    StartupOptions options = arguments({});
    RunContext context = fresh_context();
    ::testing::internal::CaptureStderr();
    const int status = prepare(options, context);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_NE(err.find("word character string"), std::string::npos) << err;
    EXPECT_EQ(context.steps.back(), StartupStep::EngineHooks);
}

// The same bad values given as options end the start with kUsageErrorStatus and exactly the
// message below, with nothing else on standard error.
TEST_F(StartupRun, WrongTabOptionEndsTheRun) {
    struct Case {
        const char* tabs;
        const char* wordchars;
        const char* message;
    };
    for (const Case& c :
         {Case{"x:y", nullptr, "ko: Illegal tab value specified\n"},
          Case{nullptr, "a-", "ko: word character string \"a-\" has wrong format\n"}}) {
        SCOPED_TRACE(c.message);
        reset_all();
        StartupOptions options = arguments({});
        // The values are set on the options directly instead of being read from arguments.
        if (c.tabs) options.option_tabs = c.tabs;
        if (c.wordchars) options.option_wordchars = c.wordchars;
        RunContext context = fresh_context();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(prepare(options, context), kUsageErrorStatus);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        // Nothing after the tab step ran: no registry, no key tables.
        EXPECT_EQ(context.steps.back(), StartupStep::SettingsPhase1);
        EXPECT_TRUE(context.tables.definitions.empty());
    }
}

// Without -t only the first of three named files is opened; with -t each of them is opened in its
// own window.
TEST_F(StartupRun, FirstFileOpensAndOptionTOpensAll) {
    const std::string a = dir.write("a.txt", "a1\r\na2\r\na3\r\n");
    const std::string b = dir.write("b.txt", "b1\r\n");
    const std::string c = dir.write("c.txt", "c1\r\n");
    {
        StartupOptions options = arguments({a, b, c});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        EXPECT_TRUE(open_start_files(options, context));
        EXPECT_EQ(engine::used_windows(), 1);
        EXPECT_EQ(engine::engine().current_name, a);
        end_run(context);
    }
    reset_all();
    {
        StartupOptions options = arguments({"-t", a, b, c});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        EXPECT_TRUE(open_start_files(options, context));
        EXPECT_EQ(engine::used_windows(), 3);
        // Each file is brought to the top as it opens: the last one is the current window.
        EXPECT_EQ(engine::engine().current_name, c);
        // c.txt has one line, so a line count of 1 confirms that the current window shows c's
        // text.
        EXPECT_EQ(engine::engine().values.line_count, 1);
        end_run(context);
    }
}

// A TERM value the program does not know still gets a key table: the xterm one, with more than 20
// entries, plus a notice that ends up on the message line.
TEST_F(StartupRun, ATerminalTermCodDoesNotNameStartsWithTheXtermKeys) {
    env.set("TERM", "some-new-term");
    const std::string a = dir.write("a.txt", "a1\r\n");
    StartupOptions options = arguments({a});
    RunContext context = fresh_context();
    context.window_keys = false;
    ASSERT_EQ(prepare(options, context), 0);
    EXPECT_EQ(context.tables.terminal_notice,
              "Terminal some-new-term unknown: keys read as for xterm");
    EXPECT_GT(context.tables.terminal.entries.size(), 20u);
    // The notice is the last message of the start.
    ASSERT_TRUE(open_start_files(options, context));
    EXPECT_EQ(screen.message_line(), "Terminal some-new-term unknown: keys read as for xterm");
    end_run(context);
}

// The log below HOME lists two copies: ko_removed is never created and copy exists. Only the copy
// that exists is named at the start.
TEST_F(StartupRun, EmergencyCopiesOfAnEarlierRunAreListedAtTheStart) {
    // HOME is the test's directory: the log lies below it.
    const std::string copy = dir.write("ko1a2b3c", "saved text\r\n");
    // XDG_STATE_HOME is unset in SetUp, so the log is looked for in .local/state/kowin below HOME;
    // each folder is made in turn, parents first.
    ASSERT_EQ(::mkdir(dir.file(".local").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file(".local/state").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file(".local/state/kowin").c_str(), 0700), 0);
    dir.write(".local/state/kowin/emergency.log", dir.file("ko_removed") + "\n" + copy + "\n");
    const std::string a = dir.write("a.txt", "a1\r\n");
    StartupOptions options = arguments({a});
    RunContext context = fresh_context();
    ASSERT_EQ(prepare(options, context), 0);
    ASSERT_TRUE(open_start_files(options, context));
    EXPECT_EQ(screen.message_line(), "Emergency copy of an earlier run: " + copy);
    end_run(context);
}

// A damaged record of ko.cfg: the start says so once, the other files keep their places, and
// the store written at the end is whole again.
TEST_F(StartupRun, ADamagedSettingsStoreIsSaidOnceAndItsGoodRecordsKept) {
    const std::string a = dir.write("a.txt", "a1\r\na2\r\na3\r\n");
    const std::string b = dir.write("b.txt", "b1\r\n");
    files::FileList list;
    // front() is taken as the entry just entered, which agrees with the store holding b's record
    // before a's.
    for (const std::string& name : {a, b}) {
        files::FilePositions at;
        // The second value is the row that comes back as values.row == 3 in both runs below.
        at.state = {0, 3, 0, 1, files::kStateStored};
        files::enter_name(list, name, at, true);
        list.entries.front().positions.state.flags = files::kStateStored;
    }
    ASSERT_EQ(files::write_settings_store(dir.file("ko.cfg"), files::StoreSettings{}, list, 1),
              files::StoreStatus::ok);
    // The records are those of b and then a: spoil the name length of b's.
    std::string store = read_file(dir.file("ko.cfg"));
    // The offsets depend on the exact layout of the store written just above. The check fails
    // first if that layout moves, instead of spoiling some other byte.
    ASSERT_EQ(store[803], '\x01');
    store[803 + 1 + 129] = '\xFF';
    store[803 + 1 + 130] = '\xFF';
    dir.write("ko.cfg", store);

    const std::string notice =
        "Settings store " + dir.file("ko.cfg") + " was damaged: its good records are kept";
    // In the first run the damage is reported; the store written by end_run holds only good
    // records, so the second run has nothing to report. In both runs a's record is intact and its
    // row comes back.
    for (int run = 0; run < 2; ++run) {
        StartupOptions options = arguments({a});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        ASSERT_TRUE(open_start_files(options, context));
        if (run == 0)
            EXPECT_EQ(screen.message_line(), notice);
        else
            EXPECT_NE(screen.message_line(), notice);
        EXPECT_EQ(engine::engine().values.row, 3) << run; // a's place came back
        end_run(context);
    }
}

// A folder given as the only file opens no window. The reason for the failure is kept in
// start_failure, and the run's message hook is in place again afterwards.
TEST_F(StartupRun, FirstFileThatCannotBeReadLeavesItsReason) {
    const std::string folder = dir.file("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string b = dir.write("b.txt", "b1\r\n");
    {
        StartupOptions options = arguments({folder});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        EXPECT_TRUE(open_start_files(options, context));
        EXPECT_EQ(engine::used_windows(), 0);
        EXPECT_NE(context.start_failure.find("Is a directory"), std::string::npos)
            << context.start_failure;
        // The message hook of the run is back in place.
        EXPECT_EQ(engine::message_hook(), &engine::status_writer);
        // No window is open here, so the run is ended with shut_down alone instead of end_run.
        shut_down(context);
    }
    reset_all();
    {
        // Another file of option t is open: the window shows the reason itself.
        StartupOptions options = arguments({"-t", folder, b});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        EXPECT_TRUE(open_start_files(options, context));
        EXPECT_EQ(engine::used_windows(), 1);
        EXPECT_EQ(context.start_failure, "");
        end_run(context);
    }
}

TEST_F(StartupRun, OptionLPutsTheCursorOnItsLineAndColumn) {
    const std::string a = dir.write("a.txt", "a1\r\nsecond line\r\nthird\r\n");
    struct Case {
        std::string option;
        int line, column;
    };
    for (const Case& c : {Case{"-l2,3", 2, 3}, Case{"-l3", 3, 1}, Case{"-l99,2", 3, 2}}) {
        SCOPED_TRACE(c.option);
        reset_all();
        StartupOptions options = arguments({c.option, a});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        ASSERT_TRUE(open_start_files(options, context));
        EXPECT_EQ(engine::cursor_line(), c.line);
        EXPECT_EQ(engine::cursor_column(), c.column);
        end_run(context);
    }
}

// With no file named, the start opens a window and asks the host for a "New file". The first block
// answers with a name; the second queues no answer, so the prompt is cancelled.
TEST_F(StartupRun, WithoutAFileOneWindowAsksForANewFile) {
    {
        StartupOptions options = arguments({});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        host.answers.push_back({engine::ScriptedAnswer::Text, dir.file("new.txt")});
        EXPECT_TRUE(open_start_files(options, context));
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0].prompt, "New file");
        EXPECT_EQ(engine::used_windows(), 1);
        EXPECT_EQ(engine::engine().current_name, dir.file("new.txt"));
        end_run(context);
    }
    reset_all();
    // The host is a fixture member, so the prompt of the first block must be cleared before the
    // second one is counted.
    host.asked.clear();
    {
        // Cancelled: the window closes again and the run has nothing to show.
        StartupOptions options = arguments({});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        // A cancelled prompt closes the window again, and open_start_files returns false because
        // the run has nothing to show.
        EXPECT_FALSE(open_start_files(options, context));
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0].prompt, "New file");
        EXPECT_EQ(engine::used_windows(), 0);
        shut_down(context);
    }
}

// Positions stored by one run come back in the next: the cursor, the block and marker 4. A run
// with -v reads none of them.
TEST_F(StartupRun, CursorBlockAndMarkersSurviveTwoRuns) {
    const std::string a = dir.write("a.txt", "l1\r\nl2\r\nline three\r\nl4\r\n");
    storage::Position begin, end, marker;
    {
        StartupOptions options = arguments({a});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        ASSERT_TRUE(open_start_files(options, context));
        // A block marked with Shift from line 3, column 4 towards column 2, and marker 4 where
        // the marker command would put it.
        for (int code :
             std::initializer_list<int>{engine::DOWN, engine::DOWN, engine::RIGHT, engine::RIGHT,
                                        engine::RIGHT, engine::SLEFT, engine::SLEFT}) {
            engine::execute_command(code, 0, nullptr, nullptr);
        }
        engine::EngineValues& v = engine::engine().values;
        // The marker is set directly instead of through a command.
        v.markers[4] = storage::Position{3, 4, 0};
        ASSERT_EQ(engine::cursor_line(), 3);
        ASSERT_EQ(engine::cursor_column(), 2);
        ASSERT_EQ(v.block_begin.line, 3);
        begin = v.block_begin;
        end = v.block_end;
        marker = v.markers[4];
        // end_run writes the store that the next run reads these values back from.
        end_run(context);
        EXPECT_EQ(engine::used_windows(), 0);
    }
    reset_all();
    {
        StartupOptions options = arguments({a});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        ASSERT_TRUE(open_start_files(options, context));
        const engine::EngineValues& v = engine::engine().values;
        EXPECT_EQ(engine::cursor_line(), 3);
        EXPECT_EQ(engine::cursor_column(), 2);
        EXPECT_EQ(v.block_begin, begin);
        EXPECT_EQ(v.block_end, end);
        EXPECT_EQ(v.markers[4], marker);
        end_run(context);
    }
    reset_all();
    {
        // View mode without the store starts at the top with nothing marked.
        StartupOptions options = arguments({"-v", a});
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        ASSERT_TRUE(open_start_files(options, context));
        EXPECT_EQ(engine::cursor_line(), 1);
        EXPECT_EQ(engine::engine().values.block_begin.line, 0);
        end_run(context);
    }
}

// A learn buffer of 3 items and one of exactly kMaxStoredLearnItems both come back in the next
// run. One of 70000 items is not stored at all.
TEST_F(StartupRun, LearnBufferSurvivesTwoRunsUnlessTooLong) {
    const std::string a = dir.write("a.txt", "one\r\n");
    const struct {
        std::size_t count;
        bool kept;
    } cases[] = {{3, true}, {engine::kMaxStoredLearnItems, true}, {70000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        reset_all();
        {
            StartupOptions options = arguments({a});
            RunContext context = fresh_context();
            ASSERT_EQ(prepare(options, context), 0);
            ASSERT_TRUE(open_start_files(options, context));
            engine::execute_command(engine::LEARN_B, 0, nullptr, nullptr);
            for (std::size_t i = 0; i < c.count; ++i)
                engine::learn_record_item(0, 'a' + static_cast<int>(i % 26), 0);
            engine::execute_command(engine::LEARN_E, 0, nullptr, nullptr);
            ASSERT_EQ(engine::learn_buffer().items.size(), c.count);
            end_run(context);
        }
        reset_all();
        {
            StartupOptions options = arguments({a});
            RunContext context = fresh_context();
            ASSERT_EQ(prepare(options, context), 0);
            // The buffer is checked right after prepare, before any file opens, so reading the
            // store is what brings it back.
            const std::vector<std::int16_t>& items = engine::learn_buffer().items;
            if (c.kept) {
                ASSERT_EQ(items.size(), c.count);
                EXPECT_EQ(items.front(), 'a');
                EXPECT_EQ(items.back(), 'a' + static_cast<int>((c.count - 1) % 26));
            } else {
                // Too long for the store's 16-bit count: not stored, and the store stays sound.
                EXPECT_TRUE(items.empty());
            }
            end_run(context);
        }
    }
}

// Forty -f options cycle through F1 to F12. prepare returns 1 and says "maxNkeys too small" on
// standard error instead of dropping assignments without a word.
TEST_F(StartupRun, TooManyKeyAssignmentsAreReportedNotSilent) {
    std::vector<std::string> args;
    for (int i = 1; i <= 40; ++i)
        args.push_back("-fKEY_F" + std::to_string(i % 12 + 1) + "=echo " + std::to_string(i));
    StartupOptions options = arguments(args);
    RunContext context = fresh_context();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prepare(options, context), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("maxNkeys too small"), std::string::npos) << said;
}

TEST_F(StartupRun, ShutdownWritesTheStoreOnceAndDeletesBackupsUnlessKept) {
    const std::string a = dir.write("a.txt", "one\r\n");
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "-k" : "no -k");
        reset_all();
        // Removes the store and the backup of the pass before, so each pass starts without them.
        std::remove(dir.file("ko.cfg").c_str());
        const std::string backup = files::backup_name(a);
        std::remove(backup.c_str());
        // -sl1 asks for a backup after a line count of 1. The typed 'x', the save and the typed
        // 'y' must therefore leave a backup before the run ends.
        std::vector<std::string> args = {"-sl1", a};
        if (keep) args.insert(args.begin(), "-k");
        StartupOptions options = arguments(args);
        RunContext context = fresh_context();
        ASSERT_EQ(prepare(options, context), 0);
        ASSERT_TRUE(open_start_files(options, context));
        engine::execute_command(0, 'x', nullptr, nullptr);
        engine::execute_command(engine::FILE_S, 0, nullptr, nullptr);
        engine::execute_command(0, 'y', nullptr, nullptr);
        ASSERT_TRUE(std::ifstream(backup).good()) << "the line-count backup was not made";
        end_run(context);
        // Drops any answer left over, so the next pass starts with none.
        host.answers.clear();
        // After end_run the backup remains only when -k was given, while the store is written in
        // both passes.
        EXPECT_EQ(std::ifstream(backup).good(), keep);
        EXPECT_TRUE(std::ifstream(dir.file("ko.cfg")).good());
        EXPECT_TRUE(context.shut_down);
    }
}

// TMP is set to the test's folder so that the copy written on the fatal path lands there. The
// typed 'x' gives the run a changed text to save.
TEST_F(StartupRun, FatalErrorAfterStartUpIsReportedAndEndsWithStatus1) {
    env.set("TMP", dir.path()); // a temporary folder of its own
    const std::string a = dir.write("a.txt", "one\r\n");
    StartupOptions options = arguments({a});
    RunContext context = fresh_context();
    ASSERT_EQ(prepare(options, context), 0);
    ASSERT_TRUE(open_start_files(options, context));
    engine::execute_command(0, 'x', nullptr, nullptr);
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The message reaches standard error and the changed text is saved before the end.
    EXPECT_EXIT(storage::fatal_error(storage::kFindThisIllegal), ::testing::ExitedWithCode(1),
                "ko: find_this: Illegal number(.|\n)*Text saved as");
}

// exit_program ends the process with the status it is given, which is checked here for 0 and 3.
TEST(StartupExit, ExitRoutineEndsWithTheStatusGiven) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(exit_program(0), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit_program(3), ::testing::ExitedWithCode(3), "");
}

// Worked cases: the window front end needs a built window part and a display, unless force_tty is
// set. force_tty, a display without the window part, or terminals without a display all give the
// terminal, while having neither a usable window nor terminals gives None.
TEST(StartupFrontEnd, ChoiceFollowsTtyDisplayAndTerminals) {
    struct Case {
        bool built, display, force_tty, terminals;
        FrontEnd expected;
    };
    const Case cases[] = {
        {true, true, false, true, FrontEnd::Window},
        {true, true, false, false, FrontEnd::Window},
        {true, true, true, false, FrontEnd::Terminal},
        {true, false, false, true, FrontEnd::Terminal},
        {false, true, false, true, FrontEnd::Terminal},
        {true, false, false, false, FrontEnd::None},
        {false, true, false, false, FrontEnd::None},
    };
    for (const Case& c : cases) {
        // On failure the four flags of the case are printed, in order, as digits.
        EXPECT_EQ(choose_front_end(c.built, c.display, c.force_tty, c.terminals), c.expected)
            << c.built << c.display << c.force_tty << c.terminals;
    }
}

// Hex mode is checked before anything is prepared. With argc 0 and no argv there is no terminal,
// so -ya with a file says that one is needed; -ya without a file asks for a name instead.
TEST_F(StartupRun, HexModeWithoutTerminalOrFileEndsWithStatus1) {
    struct Case {
        std::vector<std::string> arguments;
        const char* says;
    };
    const Case cases[] = {
        {{"-ya", dir.write("h.bin", "xy")}, "the hex editor needs a terminal"},
        {{"-ya"}, "name the file, drive or image to edit in hex mode"},
    };
    for (const Case& c : cases) {
        StartupOptions options = arguments(c.arguments);
        ASSERT_TRUE(options.hex_mode);
        RunContext context = fresh_context();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run_editor(0, nullptr, options, context), 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // Exactly one line is written to standard error.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        EXPECT_TRUE(context.steps.empty()); // nothing was prepared
    }
}

} // namespace
} // namespace ko::startup
