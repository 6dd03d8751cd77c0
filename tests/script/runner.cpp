// Runs one scripted case: a window opened on the case's input, the commands of its "keys"
// file fed through the engine's command loop on the headless screen, and the results
// compared with the expected files of the case. Prints a unified diff for every difference.
//
//   ko_script_runner CASE_DIR            check the case; exit 0 when every result matches
//   ko_script_runner --update CASE_DIR   write the results as the expected files

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/command_codes.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/navigation/bracket_mark.hpp"
#include "engine/screen/cell_renderer.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen_headless.hpp"
#include "engine/screen/syntax_marks.hpp"
#include "engine/search/cmd_match_list.hpp"
#include "engine/search/find_in_files.hpp"
#include "engine/search/hit_marks.hpp"
#include "engine/search/match_list.hpp"
#include "engine/text_fill.hpp"
#include "keys/command_script.hpp"
#include "keys/script_executor.hpp"

namespace {

using namespace ko::engine;

bool read_file(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return true;
}

bool write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    return static_cast<bool>(out);
}

std::string trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool parse_answers(const std::string& text, ScriptedHost& host, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        ScriptedAnswer answer;
        if (!ko::keys::parse_prompt_answer(line, answer)) {
            error = "answers line " + std::to_string(number) + ": unknown answer " + line;
            return false;
        }
        host.answers.push_back(answer);
    }
    return true;
}

// Set for a case with a folder "files": the windows are read from the working directory.
bool g_disk_case = false;

// Opens a window named `name` holding the case file of that name (empty when missing).
bool open_case_file(const std::string& dir, const std::string& name) {
    if (g_disk_case) return open_window(ko::storage::kFanOut, name.c_str(), true, true) != 0;
    if (open_window(ko::storage::kFanOut, name.c_str(), true, false) == 0) return false;
    std::string content;
    if (read_file(dir + "/" + name, content)) {
        testing::fill_current(testing::split_lines(content));
    }
    return true;
}

// The case's own steps between the items: "!open NAME" opens the case file NAME; switching
// windows, the scroll bar and saving are the executor's own.
class CaseSteps final : public ko::keys::ScriptSteps {
  public:
    explicit CaseSteps(const std::string& dir) : m_dir(dir) {}
    bool open_window(const std::string& name) override {
        open_case_file(m_dir, name);
        return true;
    }

  private:
    std::string m_dir;
};

// The key definitions of the case: its own "key_file", else the shipped ko.key ("").
std::string case_key_file(const std::string& dir) {
    const std::string own = dir + "/key_file";
    return std::filesystem::exists(own) ? own : std::string();
}

std::string data_directory() {
    if (const char* d = std::getenv("KO_TEST_DATA"); d && *d) return d;
    return KO_DATA_DIR;
}

std::string current_text() {
    const EngineValues& v = engine().values;
    if (!v.list) return "";
    std::string out;
    for (int i = 1; i <= v.line_count; ++i) {
        out += testing::line_text(i);
        out += '\n';
    }
    return out;
}

std::string caret_report() {
    const int number = current_record();
    if (number < 1) return "no window\n";
    const auto* child = static_cast<const HeadlessChild*>(engine().windows[number].child);
    std::ostringstream out;
    out << "line " << cursor_line() << " column " << cursor_column();
    if (child) {
        out << " cell " << child->caret_column << "," << child->caret_row << " shape "
            << engine().caret.shape << (child->caret_visible ? " shown" : " hidden");
    }
    out << "\n";
    return out.str();
}

std::string windows_report() {
    std::string out;
    for (int i = 1; i <= kMaxWindows; ++i) {
        const WindowRecord& rec = engine().windows[i];
        if (!rec.list) continue;
        out += std::to_string(i) + " " + (rec.name.empty() ? "(no name)" : rec.name) + "\n";
    }
    return out;
}

// The hex editor's last view in a window `width` cells wide.
std::string hex_screen(int width, int rows) {
    return dump_cells(render_hex_window(width, rows).lines);
}

std::string hex_caret(int width) {
    const HexWindowCells view = render_hex_window(width);
    if (view.lines.empty()) return "no hex view\n";
    std::ostringstream out;
    out << "hex cell " << view.caret_column << "," << view.caret_line << "\n";
    return out.str();
}

// Every result window: its title, then its entries as shown, each followed by a row with
// "^" under the hits. The working directory of a case on real files reads "<dir>".
std::string lists_report(const ScriptedHost& host, const std::string& work_dir) {
    const auto cleaned = [&work_dir](std::string text) {
        if (work_dir.empty()) return text;
        for (std::size_t at = text.find(work_dir); at != std::string::npos;
             at = text.find(work_dir, at + 5))
            text.replace(at, work_dir.size(), "<dir>");
        return text;
    };
    std::string out;
    for (const auto& list : host.lists) {
        list->wait_finished();
        const std::string note = list->binary_note();
        out += "== " + cleaned(list->title()) + (note.empty() ? "" : ", " + note) + "\n";
        for (std::size_t i = 0; i < list->size(); ++i) {
            std::vector<ko::search::HitRange> hits;
            const std::string shown = list->shown_text(i, &hits);
            const std::string text = cleaned(shown);
            out += text + "\n";
            if (hits.empty()) continue;
            // The hits keep their place behind a path that was shortened.
            const auto shift = static_cast<long>(shown.size()) - static_cast<long>(text.size());
            std::string marks(text.size(), ' ');
            for (const auto& hit : hits) {
                for (int k = 0; k < hit.length; ++k) {
                    const long at = hit.offset - shift + k;
                    if (at >= 0 && at < static_cast<long>(marks.size()))
                        marks[static_cast<std::size_t>(at)] = '^';
                }
            }
            marks.erase(marks.find_last_not_of(' ') + 1);
            out += marks + "\n";
        }
    }
    return out;
}

std::string asked_report(const ScriptedHost& host) {
    std::string out;
    static constexpr const char* kKinds[] = {"string", "file", "yes/no", "find"};
    for (const AskedQuestion& q : host.asked)
        out += std::string(kKinds[q.kind]) + ": " + q.prompt + "\n";
    return out;
}

// One line per entry.
std::string lines_report(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& e : entries)
        out += e + "\n";
    return out;
}

// The children asked for, with the working directory (where the case's files are) written as
// "." so that the report does not depend on where the case runs.
std::string children_report(const std::vector<std::string>& children) {
    std::string out = lines_report(children);
    const std::string cwd = std::filesystem::current_path().string() + "/";
    for (std::size_t at = out.find(cwd); at != std::string::npos; at = out.find(cwd, at))
        out.replace(at, cwd.size(), "./");
    return out;
}

// Every text the message line was given, one per line.
std::string messages_report(const HeadlessScreen& screen) {
    std::string out;
    for (const std::string& m : screen.messages)
        out += m + "\n";
    return out;
}

// Prints `diff -u expected actual`; returns whether they differ.
bool show_diff(const std::string& expected_path, const std::string& actual) {
    char directory[] = "/tmp/ko_scriptXXXXXX";
    if (!mkdtemp(directory)) {
        std::cerr << "cannot make a temporary directory\n";
        return true;
    }
    const std::string actual_path = std::string(directory) + "/actual";
    write_file(actual_path, actual);
    std::cout.flush();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("diff", "diff", "-u", expected_path.c_str(), actual_path.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    unlink(actual_path.c_str());
    rmdir(directory);
    return true;
}

namespace fs = std::filesystem;

// A case with a folder "files" works on real files in a fresh working directory: the folder's
// files are copied there, the file commands are installed, and the windows are read from it.
// After the run every file of the folder "expect" must be there with the same bytes, and the
// names listed in "expect_gone" must not exist.
struct DiskCase {
    fs::path case_dir;
    fs::path work_dir;
    fs::path old_dir;
};

bool start_disk_case(const std::string& dir, DiskCase& disk) {
    disk.case_dir = fs::absolute(dir);
    if (!fs::is_directory(disk.case_dir / "files")) return true;
    char directory[] = "/tmp/ko_filesXXXXXX";
    if (!mkdtemp(directory)) return false;
    disk.work_dir = directory;
    std::error_code error;
    fs::copy(disk.case_dir / "files", disk.work_dir, fs::copy_options::recursive, error);
    if (error) return false;
    disk.old_dir = fs::current_path();
    fs::current_path(disk.work_dir);
    reset_file_commands();
    install_file_commands();
    g_disk_case = true;
    return true;
}

// Compares (or with `update` writes) the expected files; returns the number of differences.
int finish_disk_case(DiskCase& disk, bool update) {
    if (disk.work_dir.empty()) return 0;
    int failures = 0;
    const fs::path expect = disk.case_dir / "expect";
    if (fs::is_directory(expect)) {
        for (const auto& entry : fs::directory_iterator(expect)) {
            const std::string name = entry.path().filename().string();
            std::string actual;
            const bool present = read_file((disk.work_dir / name).string(), actual);
            // Full paths written into a file read "<dir>" for the working directory.
            const std::string work_dir = disk.work_dir.string();
            for (std::size_t at = actual.find(work_dir); at != std::string::npos;
                 at = actual.find(work_dir, at))
                actual.replace(at, work_dir.size(), "<dir>");
            if (update) {
                if (present) write_file(entry.path().string(), actual);
                continue;
            }
            std::string expected;
            read_file(entry.path().string(), expected);
            if (!present) {
                ++failures;
                std::cout << "--- file " << name << " is missing\n";
            } else if (expected != actual) {
                ++failures;
                std::cout << "--- file " << name << " differs:\n";
                show_diff(entry.path().string(), actual);
            }
        }
    }
    std::string gone;
    if (!update && read_file((disk.case_dir / "expect_gone").string(), gone)) {
        std::istringstream in(gone);
        std::string name;
        while (std::getline(in, name)) {
            name = trim(name);
            if (name.empty()) continue;
            std::error_code error;
            if (fs::exists(fs::symlink_status(disk.work_dir / name, error))) {
                ++failures;
                std::cout << "--- file " << name << " should not exist\n";
            }
        }
    }
    fs::current_path(disk.old_dir);
    std::error_code error;
    fs::remove_all(disk.work_dir, error);
    reset_file_commands();
    g_disk_case = false;
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    bool update = false;
    int arg = 1;
    if (arg < argc && std::string(argv[arg]) == "--update") {
        update = true;
        ++arg;
    }
    if (arg >= argc) {
        std::cerr << "usage: ko_script_runner [--update] CASE_DIR\n";
        return 2;
    }
    // Absolute: a case on real files runs in a working directory of its own.
    const std::string dir = std::filesystem::absolute(argv[arg]).string();

    std::string keys;
    if (!read_file(dir + "/keys", keys)) {
        std::cerr << dir << ": no keys file\n";
        return 2;
    }
    ko::keys::ParsedScript parsed = ko::keys::parse_command_script(keys);
    if (parsed.failed()) {
        std::cerr << dir << "/keys: " << parsed.message << "\n";
        return 2;
    }
    std::vector<ko::keys::ScriptItem> items = std::move(parsed.items);

    int cells = 80;
    int rows = 20;
    int line_ends = 1;     // 0 as each file has them, 1 MS-DOS (-m), 2 UNIX (-u)
    int utf8 = 0;          // 1: UTF-8 files are narrowed to Windows-1252; 2: kept as UTF-8 texts
    bool hex_mode = false; // the hex editor on the file "in" of the case's files, as ya does
    std::string config;
    if (read_file(dir + "/config", config)) {
        std::istringstream in(config);
        std::string name;
        int value = 0;
        while (in >> name >> value) {
            if (name == "columns")
                cells = value;
            else if (name == "rows")
                rows = value;
            else if (name == "line_ends")
                line_ends = value;
            else if (name == "utf8")
                utf8 = value;
            else if (name == "hex")
                hex_mode = value != 0;
        }
    }

    // The interactive shell the cases see, whatever the user's own is.
    setenv("SHELL", "/bin/sh", 1);
    reset_engine();
    HeadlessScreen screen(cells, rows);
    ko::keys::ScriptHost host;
    engine().screen = &screen;
    engine().host = &host;
    install_message_hook(status_writer);
    install_hit_marks();
    install_bracket_mark();
    install_syntax_marks();
    // The cases' screens show the search hits and the matching bracket only where their config
    // asks for them.
    engine().options.show_hits = 0;
    engine().options.show_bracket = 0;
    engine().options.syntax_colours = 0;
    std::string clipboard;
    if (read_file(dir + "/clipboard", clipboard)) host.set_clipboard_text(clipboard);
    std::string answers;
    std::string error;
    if (read_file(dir + "/answers", answers) && !parse_answers(answers, host, error)) {
        std::cerr << dir << "/answers: " << error << "\n";
        return 2;
    }
    if (read_file(dir + "/config", config)) {
        std::istringstream in(config);
        std::string name;
        int value = 0;
        Options& o = engine().options;
        while (in >> name >> value) {
            if (name == "show_hits") o.show_hits = static_cast<std::uint8_t>(value);
            if (name == "show_bracket") o.show_bracket = static_cast<std::uint8_t>(value);
            if (name == "line_numbers") o.line_numbers = static_cast<std::uint8_t>(value);
            if (name == "syntax") o.syntax_colours = static_cast<std::uint8_t>(value);
            if (name == "last_column")
                o.last_column = value;
            else if (name == "insert")
                o.insert_mode = static_cast<std::uint8_t>(value);
            else if (name == "indent")
                o.auto_indent = static_cast<std::uint8_t>(value);
            else if (name == "edit_allowed")
                o.edit_allowed = static_cast<std::uint8_t>(value);
            else if (name == "escape_display")
                o.escape_display = static_cast<std::uint8_t>(value);
            else if (name == "hard_return")
                o.hard_return = static_cast<std::uint8_t>(value);
            else if (name == "block_kind")
                o.block_kind = static_cast<std::uint8_t>(value);
        }
    }

    DiskCase disk;
    if (!start_disk_case(dir, disk)) {
        std::cerr << dir << ": cannot prepare the working directory\n";
        return 2;
    }
    // After the disk case, which starts the file commands afresh.
    ko::files::ReadWriteSettings& settings = file_commands().settings;
    settings.eol_string = line_ends == 2 ? "\n" : "\r\n";
    settings.detect_line_ends = line_ends == 0;
    settings.detect_utf8 = utf8 != 0;
    // 2: as in a UTF-8 locale, valid UTF-8 files and new texts are UTF-8 texts; 1: as in any
    // other locale, only files of UTF-8 beyond ASCII are.
    settings.utf8_texts = utf8 != 0;
    settings.ascii_utf8 = utf8 == 2;
    engine().options.default_utf8 = utf8 == 2 ? 1 : 0;
    if (!hex_mode) open_case_file(dir, "in");
    show_message(nullptr);
    CaseSteps steps(dir);
    ko::keys::ScriptExecutor executor(items, host, steps);
    // Key assignments as the option "f" gives them, one per line ("KEY_F9=text").
    std::string assignments;
    if (read_file(dir + "/assignments", assignments)) {
        std::vector<std::string> lines;
        std::istringstream in(assignments);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        executor.set_assignments(std::move(lines));
    }
    if (const ko::platform::Outcome loaded = executor.load_keys(
            data_directory(), case_key_file(dir), engine().options.edit_allowed != 0);
        loaded.failed()) {
        std::cerr << dir << ": " << loaded.message << "\n";
        return 2;
    }
    ko::keys::ScriptRunSettings run_settings;
    if (hex_mode) run_settings.hex_file = "in";
    // A case may end on a failing command on purpose: what the run left (the screen, the
    // files) is what the case compares.
    static_cast<void>(executor.run(run_settings));

    const std::vector<std::pair<std::string, std::string>> results = {
        {"screen", hex_mode               ? hex_screen(cells, rows)
                   : current_record() > 0 ? dump_cells(render_window())
                                          : std::string()},
        {"status", screen.message_line() + "\n"},
        {"caret", hex_mode ? hex_caret(cells) : caret_report()},
        {"out", current_text()},
        {"windows", windows_report()},
        {"asked", asked_report(host)},
        {"lists", lists_report(host, disk.work_dir.string())},
        {"beeps", std::to_string(host.beeps) + "\n"},
        {"messages", messages_report(screen)},
        {"children", children_report(host.children)},
        {"help", lines_report(host.help_topics)},
        {"clipboard_after",
         host.clipboard_text(clipboard) == ClipboardStatus::Text ? clipboard : "(none)\n"},
    };

    int failures = 0;
    int compared = 0;
    for (const auto& [name, actual] : results) {
        const std::string path = dir + "/" + name;
        std::string expected;
        const bool present = read_file(path, expected);
        if (update) {
            if (present || name == "screen" || name == "status" || name == "caret" ||
                name == "out") {
                write_file(path, actual);
            }
            continue;
        }
        if (!present) continue;
        ++compared;
        if (expected != actual) {
            ++failures;
            std::cout << "--- " << name << " differs:\n";
            show_diff(path, actual);
        }
    }
    wait_for_find_in_files();
    reset_engine();
    if (!disk.work_dir.empty()) ++compared;
    failures += finish_disk_case(disk, update);
    if (update) return 0;
    if (compared == 0) {
        std::cerr << dir << ": no expected results\n";
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
