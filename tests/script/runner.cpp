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

#include "../engine/text_fill.hpp"
#include "engine/cell_renderer.hpp"
#include "engine/cmd_file.hpp"
#include "engine/command_codes.hpp"
#include "engine/commands.hpp"
#include "engine/dispatch_table.hpp"
#include "engine/engine_state.hpp"
#include "engine/find_in_files.hpp"
#include "engine/host.hpp"
#include "engine/match_commands.hpp"
#include "engine/match_list.hpp"
#include "engine/message_line.hpp"
#include "engine/run_loop.hpp"
#include "engine/screen_headless.hpp"
#include "engine/window_table.hpp"
#include "key_path.hpp"
#include "keys/key_command_source.hpp"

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

// One item of the keys file.
struct ScriptItem {
    enum Kind { Command, Text, Open, Switch, ScrollBar, Key, Choose, SaveList } kind = Command;
    int code = 0;
    bool scroll_mode = false;
    std::string text; // Text: the characters; Open: the file name
    int line = 0;     // line of the keys file, for messages
};

bool parse_keys(const std::string& keys, std::vector<ScriptItem>& items, std::string& error) {
    std::istringstream in(keys);
    std::string raw;
    int line_number = 0;
    while (std::getline(in, raw)) {
        ++line_number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!raw.empty() && raw[0] == '"') {
            // Typed text: every character after the quote, blanks included.
            items.push_back({ScriptItem::Text, 0, false, raw.substr(1), line_number});
            continue;
        }
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "!scrollbar") {
            std::string argument;
            words >> argument;
            const int code = std::atoi(argument.c_str());
            if (code <= 0) {
                error = "line " + std::to_string(line_number) + ": !scrollbar needs a code";
                return false;
            }
            items.push_back({ScriptItem::ScrollBar, code, false, "", line_number});
            continue;
        }
        if (word == "!choose" || word == "!savelist") {
            // A result window's entry chosen, or its list saved: the newest list's entry N.
            int entry = 1;
            if (word == "!choose" && (!(words >> entry) || entry < 1)) {
                error = "line " + std::to_string(line_number) + ": !choose needs an entry number";
                return false;
            }
            items.push_back({word == "!choose" ? ScriptItem::Choose : ScriptItem::SaveList, entry,
                             false, "", line_number});
            continue;
        }
        if (word == "!open" || word == "!switch") {
            std::string argument;
            words >> argument;
            if (argument.empty()) {
                error = "line " + std::to_string(line_number) + ": " + word + " needs an argument";
                return false;
            }
            items.push_back({word == "!open" ? ScriptItem::Open : ScriptItem::Switch, 0, false,
                             argument, line_number});
            continue;
        }
        ScriptItem item;
        item.line = line_number;
        if (ko::script::is_key_item(word)) {
            // A key pressed: the case runs on the key path (key_path.hpp).
            if (!ko::script::is_known_key_item(word)) {
                error = "line " + std::to_string(line_number) + ": unknown key " + word;
                return false;
            }
            item.kind = ScriptItem::Key;
            item.text = word;
            int repeat = 1;
            if (words >> repeat && repeat < 1) {
                error = "line " + std::to_string(line_number) + ": bad repeat count";
                return false;
            }
            for (int i = 0; i < repeat; ++i)
                items.push_back(item);
            continue;
        }
        if (word[0] == '~') {
            item.scroll_mode = true;
            word.erase(0, 1);
        }
        if (!word.empty() && word[0] == '@') {
            char* end = nullptr;
            item.code = static_cast<int>(std::strtol(word.c_str() + 1, &end, 10));
            if (!end || *end != '\0' || word.size() == 1) {
                error = "line " + std::to_string(line_number) + ": bad code " + word;
                return false;
            }
        } else {
            item.code = command_code(word.c_str());
            if (item.code == -1000) {
                error = "line " + std::to_string(line_number) + ": unknown command " + word;
                return false;
            }
        }
        int repeat = 1;
        if (words >> repeat) {
            if (repeat < 1) {
                error = "line " + std::to_string(line_number) + ": bad repeat count";
                return false;
            }
        }
        for (int i = 0; i < repeat; ++i)
            items.push_back(item);
    }
    return true;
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
        if (line.rfind("text:", 0) == 0) {
            answer.kind = ScriptedAnswer::Text;
            answer.text = line.substr(5);
        } else if (line.rfind("find:", 0) == 0) {
            answer.kind = ScriptedAnswer::Find;
            answer.text = line.substr(5);
        } else if (line == "cancel") {
            answer.kind = ScriptedAnswer::Cancel;
        } else if (line == "yes") {
            answer.kind = ScriptedAnswer::Yes;
        } else if (line == "no") {
            answer.kind = ScriptedAnswer::No;
        } else if (line == "escape") {
            answer.kind = ScriptedAnswer::Escape;
        } else if (line == "all") {
            answer.kind = ScriptedAnswer::All;
        } else {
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

// The case's items as the front ends queue input: a command by name as a menu command (with
// scroll mode, as the wheel gives it), keys and typed text as key events, and between them the
// case's own steps (opening and switching windows, scroll-bar actions). The program's one
// command source takes it from there.
class ScriptPort final : public ko::keys::InputPort {
  public:
    ScriptPort(const std::vector<ScriptItem>& items, const std::string& dir,
               ko::script::KeyPath& keys)
        : m_items(items), m_dir(dir), m_keys(keys) {}

    // The key reader waits for a further key: the next item's keys, if it has any.
    static bool more_keys(void* context) {
        auto* self = static_cast<ScriptPort*>(context);
        if (self->m_next >= self->m_items.size()) return false;
        const ScriptItem& item = self->m_items[self->m_next];
        if (item.kind != ScriptItem::Key && item.kind != ScriptItem::Text) return false;
        ++self->m_next;
        self->push(item);
        return true;
    }

    bool wait_for_input() override {
        while (m_next < m_items.size()) {
            const ScriptItem& item = m_items[m_next++];
            switch (item.kind) {
            case ScriptItem::Command:
                m_command = {item.code, 0, item.scroll_mode};
                return true;
            case ScriptItem::Text:
            case ScriptItem::Key:
                push(item);
                return true;
            case ScriptItem::Open:
                open_case_file(m_dir, item.text);
                break;
            case ScriptItem::Switch:
                switch_window(std::atoi(item.text.c_str()));
                break;
            case ScriptItem::ScrollBar:
                // As the child window does it, from inside its message handling.
                scroll_from_child(item.code);
                break;
            case ScriptItem::Choose:
            case ScriptItem::SaveList: {
                // As a result window does it: the request, then its command as input.
                const auto* host = static_cast<const ScriptedHost*>(engine().host);
                if (host->lists.empty()) break;
                request_match_action(host->lists.back(), static_cast<std::size_t>(item.code - 1));
                m_command = {item.kind == ScriptItem::Choose ? MATCH_CHOOSE : MATCH_SAVE, 0, false};
                return true;
            }
            }
        }
        return false;
    }

    bool take_menu_command(SourceCommand& command) override {
        if (m_command.code == 0) return false;
        command = m_command;
        m_command = {};
        return true;
    }

  private:
    void push(const ScriptItem& item) {
        if (item.kind == ScriptItem::Text)
            m_keys.push_text(item.text);
        else
            m_keys.push(item.text);
    }

    const std::vector<ScriptItem>& m_items;
    std::string m_dir;
    ko::script::KeyPath& m_keys;
    std::size_t m_next = 0;
    SourceCommand m_command;
};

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
        out += "== " + cleaned(list->title()) + "\n";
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
    std::vector<ScriptItem> items;
    std::string error;
    if (!parse_keys(keys, items, error)) {
        std::cerr << dir << "/keys: " << error << "\n";
        return 2;
    }

    int cells = 80;
    int rows = 20;
    int line_ends = 1; // 0 as each file has them, 1 MS-DOS (-m), 2 UNIX (-u)
    int utf8 = 0;      // 1: UTF-8 files are read as characters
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
        }
    }

    reset_engine();
    HeadlessScreen screen(cells, rows);
    ScriptedHost host;
    engine().screen = &screen;
    engine().host = &host;
    install_message_hook(status_writer);
    std::string clipboard;
    if (read_file(dir + "/clipboard", clipboard)) host.set_clipboard_text(clipboard);
    std::string answers;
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
    open_case_file(dir, "in");
    show_message(nullptr);
    ko::script::KeyPath key_path;
    ScriptPort port(items, dir, key_path);
    if (!key_path.setup(dir, engine().options.edit_allowed != 0, &ScriptPort::more_keys, &port,
                        error)) {
        std::cerr << dir << ": " << error << "\n";
        return 2;
    }
    ko::keys::KeyCommandSource source(key_path.reader(), key_path.table(), port);
    run_loop(source);

    const std::vector<std::pair<std::string, std::string>> results = {
        {"screen", current_record() > 0 ? dump_cells(render_window()) : std::string()},
        {"status", screen.message_line() + "\n"},
        {"caret", caret_report()},
        {"out", current_text()},
        {"windows", windows_report()},
        {"asked", asked_report(host)},
        {"lists", lists_report(host, disk.work_dir.string())},
        {"beeps", std::to_string(host.beeps) + "\n"},
        {"messages", messages_report(screen)},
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
