#include "keys/script_executor.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/command_codes.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/file_command_support.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/search/cmd_match_list.hpp"
#include "engine/search/search_state.hpp"
#include "files/file_saving.hpp"
#include "files/item_list_lines.hpp"

namespace ko::keys {

namespace {

// Commands handed out between two questions whether the run is to stop.
constexpr unsigned kCommandsBetweenStopChecks = 16;

// The run whose commands the engine's stop_execution reports to; the hook is a plain function.
ScriptExecutor* g_running = nullptr;
// The hook that was installed before the run (the learn buffer's): it is told too.
void (*g_outer_stop)(bool interrupted) = nullptr;

// The state a repeated command must change to count as doing something: cursor, view, line
// count, the current line's length, the window, the change flags and the newest undo record.
std::vector<long long> progress_state() {
    const ko::engine::Engine& e = ko::engine::engine();
    const ko::engine::EngineValues& v = e.values;
    std::int32_t length = 0;
    const int line = v.top + v.row;
    if (v.list && line >= 1 && line <= v.line_count)
        length = ko::storage::item_spans(v.list, line).length();
    return {v.top,
            v.row,
            v.left,
            v.col,
            v.line_count,
            length,
            ko::engine::current_record(),
            v.change_flags ? *v.change_flags : -1,
            v.undo_list ? reinterpret_cast<long long>(*v.undo_list) : 0};
}

} // namespace

bool ScriptSteps::switch_window(int record) {
    if (record < 1 || record > ko::engine::kMaxWindows ||
        !ko::engine::engine().windows[record].list) {
        const std::string text = "!switch " + std::to_string(record) + ": there is no such window";
        ko::engine::show_message(text.c_str());
        return false;
    }
    ko::engine::switch_window(record);
    return true;
}

bool ScriptSteps::scroll_bar(int code) {
    // As the child window does it, from inside its message handling.
    ko::engine::scroll_from_child(code);
    return true;
}

bool ScriptSteps::save(bool only_changed) {
    if (ko::engine::current_record() < 1) return false;
    const ko::engine::WindowRecord& rec = ko::engine::current_window_record();
    if (only_changed && !(rec.change_flags & ko::engine::kChangedSinceSaved)) return true;
    return ko::engine::save_current_file();
}

bool ScriptSteps::write_stdout() {
    if (ko::engine::current_record() < 1 || !ko::engine::engine().values.list) return false;
    const ko::engine::WindowRecord& rec = ko::engine::current_window_record();
    ko::files::ItemListLines lines(ko::engine::engine().values.list);
    ko::files::FdSink sink(STDOUT_FILENO);
    const ko::files::TextFlags flags = ko::engine::text_flags(rec);
    return ko::files::encode_lines(lines, ko::files::whole_text(),
                                   ko::engine::read_write_settings(),
                                   ko::files::whole_text_options(flags), sink) == 0;
}

void ScriptHost::find_answer(Asked asked) {
    if (answers.empty() && before_prompt) before_prompt(before_prompt_context);
    if (answers.empty()) {
        unanswered = true;
        return;
    }
    // An answer of another kind (a "yes" for a file name) answers nothing: it is used up and
    // the prompt is cancelled, as the scripted host does, but the script did not answer.
    using Kind = ko::engine::ScriptedAnswer::Kind;
    const Kind kind = answers.front().kind;
    const bool declined = kind == Kind::Cancel || kind == Kind::Escape;
    switch (asked) {
    case Asked::Text:
        unanswered = unanswered || !(declined || kind == Kind::Text);
        break;
    case Asked::YesNo:
        unanswered =
            unanswered || !(declined || kind == Kind::Yes || kind == Kind::No || kind == Kind::All);
        break;
    case Asked::Find:
        unanswered = unanswered || !(declined || kind == Kind::Find);
        break;
    }
}

int ScriptHost::ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
                           std::size_t max_length) {
    find_answer(Asked::Text);
    return ScriptedHost::ask_string(prompt, help_topic, answer, max_length);
}

void ScriptHost::ask_file(const std::string& title, std::string& answer, int flags,
                          ko::storage::ItemList* current_list) {
    find_answer(Asked::Text);
    ScriptedHost::ask_file(title, answer, flags, current_list);
}

int ScriptHost::ask_yes_no(const std::string& question, bool message_box, int box_flags,
                           bool* all) {
    find_answer(Asked::YesNo);
    return ScriptedHost::ask_yes_no(question, message_box, box_flags, all);
}

int ScriptHost::ask_find(ko::engine::FindDialogFields& fields) {
    find_answer(Asked::Find);
    return ScriptedHost::ask_find(fields);
}

platform::Outcome ScriptExecutor::load_keys(const std::string& data_dir,
                                            const std::string& key_file, bool edit_allowed) {
    return m_keys.setup(data_dir, key_file, edit_allowed, &ScriptExecutor::more_keys, this);
}

ScriptOutcome ScriptExecutor::run(const ScriptRunSettings& settings) {
    m_settings = settings;
    m_stop_on_failure = settings.stop_on_failure;
    m_outcome = ScriptOutcome{};
    m_next = 0;
    m_command = {};
    m_ended = false;
    m_stopped = m_interrupted = m_execution_ended = false;
    m_repeat = nullptr;
    m_pending_count = 0;
    m_commands_since_check = 0;
    m_host.unanswered = false;
    m_host.before_prompt = &ScriptExecutor::queue_following_answers;
    m_host.before_prompt_context = this;
    ko::engine::search_state().replaced = 0;

    ko::engine::Engine& e = ko::engine::engine();
    auto* const previous_hook = e.hooks.stop_execution;
    ScriptExecutor* const previous_run = g_running;
    if (previous_hook != &ScriptExecutor::command_stopped) g_outer_stop = previous_hook;
    e.hooks.stop_execution = &ScriptExecutor::command_stopped;
    g_running = this;
    KeyCommandSource source(m_keys.reader(), m_keys.table(), *this);
    if (settings.hex_file.empty()) {
        ko::engine::run_loop(source);
    } else if (const platform::Outcome ran = ko::engine::run_hex_file(source, settings.hex_file);
               ran.failed()) {
        ko::engine::show_message(ran.message.c_str());
        m_outcome.end = ScriptOutcome::StepFailed;
    }
    // The commands after the last wait (the one that closed the last window, for instance).
    if (!m_ended) settle_last_commands();
    e.hooks.stop_execution = previous_hook;
    g_running = previous_run;
    m_host.before_prompt = nullptr;
    return m_outcome;
}

void ScriptExecutor::command_stopped(bool interrupted) {
    if (g_outer_stop) g_outer_stop(interrupted);
    if (!g_running) return;
    g_running->m_stopped = true;
    if (interrupted) g_running->m_interrupted = true;
    // The learn buffer has been told first: an execution it ended just now is marked negative.
    if (ko::engine::learn_buffer().mode < 0) g_running->m_execution_ended = true;
}

// The key reader waits for a further key: the next item's keys, if it has any.
bool ScriptExecutor::more_keys(void* context) {
    auto* self = static_cast<ScriptExecutor*>(context);
    if (self->m_ended) return false;
    if (self->m_pending_count > 0) {
        // The rest of a count: keys go on at once, a command waits for the loop.
        if (self->m_pending->kind != ScriptItem::Key) return false;
        --self->m_pending_count;
        self->push_keys(*self->m_pending);
        return true;
    }
    if (self->m_next >= self->m_items.size()) return false;
    const ScriptItem& item = self->m_items[self->m_next];
    if (item.kind != ScriptItem::Key && item.kind != ScriptItem::Text) return false;
    ++self->m_next;
    self->start_count(item);
    self->push_keys(item);
    return true;
}

// A prompt found the answer queue empty: the answers written right behind the command.
void ScriptExecutor::queue_following_answers(void* context) {
    auto* self = static_cast<ScriptExecutor*>(context);
    if (self->m_repeat) {
        // The answers behind "!repeat" answer the prompts of every run of the command.
        for (std::size_t i = self->m_repeat_answers; i < self->m_next; ++i)
            self->m_host.answers.push_back(self->m_items[i].answer);
        return;
    }
    while (self->m_next < self->m_items.size() &&
           self->m_items[self->m_next].kind == ScriptItem::Answer) {
        self->m_host.answers.push_back(self->m_items[self->m_next++].answer);
    }
    // A prompt met while the learn buffer plays has no answer the run can give: the playback
    // ends, so that the run comes back to the script, which ends there.
    if (self->m_host.answers.empty() && self->m_settings.unanswered_ends)
        ko::engine::learn_end_playback();
}

void ScriptExecutor::push_keys(const ScriptItem& item) {
    m_current_line = item.line;
    if (item.kind == ScriptItem::Text)
        m_keys.push_text(item.text);
    else
        m_keys.push(item.text);
}

void ScriptExecutor::start_count(const ScriptItem& item) {
    m_pending = &item;
    m_pending_count = item.repeat - 1;
}

bool ScriptExecutor::known_code(const ScriptItem& item) {
    m_current_line = item.line;
    // A code among the commands' codes that names none is the program's own to answer
    // ("Unknown command !"); one beyond them all can only be a slip of the script.
    int highest = 0;
    for (const ko::engine::CommandRow& row : ko::engine::command_rows())
        highest = std::max(highest, row.code);
    if (item.code <= highest) return true;
    const std::string text = "No command has the code " + std::to_string(item.code);
    ko::engine::show_message(text.c_str());
    return false;
}

bool ScriptExecutor::end_run(ScriptOutcome::End end) {
    m_outcome.end = end;
    m_outcome.line = m_current_line;
    m_ended = true;
    m_repeat = nullptr;
    m_pending_count = 0;
    return false;
}

bool ScriptExecutor::settle_last_commands() {
    ko::engine::SearchState& search = ko::engine::search_state();
    // A replacement run that reached the end of the text after replacing stops an execution
    // of the learn buffer, but for a script it did its work.
    const bool execution_done =
        m_settings.execution_end_succeeds && m_execution_ended && !m_interrupted;
    const bool failed = m_stopped && !execution_done && (m_interrupted || search.replaced == 0);
    m_outcome.replacements += search.replaced;
    search.replaced = 0;
    m_stopped = m_interrupted = m_execution_ended = false;
    if (m_host.unanswered && m_settings.unanswered_ends) {
        m_host.unanswered = false;
        return end_run(ScriptOutcome::Unanswered);
    }
    m_host.unanswered = false;
    if (m_repeat) {
        // The repeated command ends at its first failure, or once it changes nothing.
        if (failed || progress_state() == m_repeat_state) m_repeat = nullptr;
        return true;
    }
    if (!failed) return true;
    if (m_stop_on_failure) return end_run(ScriptOutcome::Failed);
    ++m_outcome.failures;
    return true;
}

void ScriptExecutor::hand_out(const ScriptItem& item) {
    m_current_line = item.line;
    m_command = {item.code, 0, item.scroll_mode};
}

bool ScriptExecutor::run_step(const ScriptItem& item) {
    m_current_line = item.line;
    switch (item.kind) {
    case ScriptItem::Answer:
        m_host.answers.push_back(item.answer);
        return true;
    case ScriptItem::Open:
        return m_steps.open_window(item.text);
    case ScriptItem::Switch:
        return m_steps.switch_window(item.code);
    case ScriptItem::ScrollBar:
        return m_steps.scroll_bar(item.code);
    case ScriptItem::Save:
    case ScriptItem::SaveChanged:
        return m_steps.save(item.kind == ScriptItem::SaveChanged);
    case ScriptItem::Stdout:
        return m_steps.write_stdout();
    case ScriptItem::OnFailure:
        m_stop_on_failure = item.code != 0;
        return true;
    default:
        return true;
    }
}

bool ScriptExecutor::wait_for_input() {
    if (m_ended || !settle_last_commands()) return false;
    if (m_steps.should_stop()) return end_run(ScriptOutcome::Stopped);
    if (m_repeat) {
        m_repeat_state = progress_state();
        hand_out(*m_repeat);
        return true;
    }
    if (m_pending_count > 0) {
        --m_pending_count;
        if (m_pending->kind == ScriptItem::Command)
            hand_out(*m_pending);
        else
            push_keys(*m_pending);
        return true;
    }
    while (m_next < m_items.size()) {
        const ScriptItem& item = m_items[m_next++];
        switch (item.kind) {
        case ScriptItem::Command:
            if (!known_code(item)) return end_run(ScriptOutcome::StepFailed);
            start_count(item);
            hand_out(item);
            return true;
        case ScriptItem::Repeat:
            if (!known_code(item)) return end_run(ScriptOutcome::StepFailed);
            m_repeat = &item;
            m_repeat_answers = m_next;
            while (m_next < m_items.size() && m_items[m_next].kind == ScriptItem::Answer)
                ++m_next;
            m_repeat_state = progress_state();
            hand_out(item);
            return true;
        case ScriptItem::Text:
        case ScriptItem::Key:
            start_count(item);
            push_keys(item);
            return true;
        case ScriptItem::Choose:
        case ScriptItem::SaveList:
            // As a result window does it: the request, then its command as input.
            m_current_line = item.line;
            if (m_host.lists.empty()) {
                ko::engine::show_message("There is no result window to choose from");
                return end_run(ScriptOutcome::StepFailed);
            }
            // A find in files may still be filling its list: its entries are counted when
            // it is done.
            if (item.kind == ScriptItem::Choose) m_host.lists.back()->wait_finished();
            if (item.kind == ScriptItem::Choose &&
                static_cast<std::size_t>(item.code) > m_host.lists.back()->size()) {
                const std::string text = "!choose " + std::to_string(item.code) +
                                         ": the result window has " +
                                         std::to_string(m_host.lists.back()->size()) + " entries";
                ko::engine::show_message(text.c_str());
                return end_run(ScriptOutcome::StepFailed);
            }
            ko::engine::request_match_action(m_host.lists.back(),
                                             static_cast<std::size_t>(std::max(item.code - 1, 0)));
            m_current_line = item.line;
            m_command = {item.kind == ScriptItem::Choose ? ko::engine::MATCH_CHOOSE
                                                         : ko::engine::MATCH_SAVE,
                         0, false};
            return true;
        default:
            if (!run_step(item)) {
                // A question of the step that the script did not answer is told as such.
                if (m_host.unanswered && m_settings.unanswered_ends) {
                    m_host.unanswered = false;
                    return end_run(ScriptOutcome::Unanswered);
                }
                return end_run(ScriptOutcome::StepFailed);
            }
            // A step may ask (the save questions): its prompt is settled like a command's.
            if (!settle_last_commands()) return false;
            break;
        }
    }
    return false;
}

bool ScriptExecutor::stop_requested() {
    if (m_ended) return m_outcome.end == ScriptOutcome::Stopped;
    // A stop signal stays in its pipe until taken, so a look every few commands misses none
    // and keeps a playback of millions of commands at its speed.
    if (++m_commands_since_check < kCommandsBetweenStopChecks) return false;
    m_commands_since_check = 0;
    if (!m_steps.should_stop()) return false;
    // Whatever plays ends with the run: the hex editor's loop and the text loop see no
    // further command and come back.
    ko::engine::learn_end_playback();
    end_run(ScriptOutcome::Stopped);
    return true;
}

bool ScriptExecutor::take_menu_command(ko::engine::SourceCommand& command) {
    if (m_command.code == 0) return false;
    command = m_command;
    m_command = {};
    return true;
}

} // namespace ko::keys
