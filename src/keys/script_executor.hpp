#pragma once
// Runs a command script through the program's one command source: commands by name enter as
// menu commands, keys and typed text as key events of the window front end, prompt answers go
// to the scripted host's queue, and the steps between them (windows, scroll bar, saving,
// standard output) are done by the caller's ScriptSteps. The scripted test cases and batch
// mode both run their scripts here; they differ only in their steps.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/run_loop.hpp"
#include "engine/screen/host.hpp"
#include "keys/command_script.hpp"
#include "keys/key_command_source.hpp"
#include "keys/script_key_path.hpp"

namespace ko::keys {

// What differs between the callers of a script: the windows of "!open" and the output.
class ScriptSteps {
  public:
    virtual ~ScriptSteps() = default;
    // !open NAME; false when no window came of it.
    virtual bool open_window(const std::string& name) = 0;
    // !switch N: makes window record N current.
    virtual bool switch_window(int record);
    // !scrollbar CODE: the scroll-bar action of the child window.
    virtual bool scroll_bar(int code);
    // !save (only_changed false) and !save-changed; false when the text could not be saved.
    virtual bool save(bool only_changed);
    // !stdout: the current text to standard output; false when it could not be written.
    virtual bool write_stdout();
    // Asked before each item: true when the run is to end at once (a stop signal came).
    virtual bool should_stop() { return false; }
};

// The scripted host of a script run: when a prompt finds no answer queued, the answer items
// right behind the current command are queued first; a prompt that still has none is noted.
class ScriptHost : public ko::engine::ScriptedHost {
  public:
    using BeforePrompt = void (*)(void* context);
    BeforePrompt before_prompt = nullptr;
    void* before_prompt_context = nullptr;
    bool unanswered = false; // a prompt was asked that the script did not answer (or answered
                             // with an answer of another kind)

    int ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
                   std::size_t max_length) override;
    void ask_file(const std::string& title, std::string& answer, int flags,
                  ko::storage::ItemList* current_list) override;
    int ask_yes_no(const std::string& question, bool message_box, int box_flags,
                   bool* all) override;
    int ask_find(ko::engine::FindDialogFields& fields) override;

  private:
    enum class Asked { Text, YesNo, Find };
    void find_answer(Asked asked);
};

struct ScriptRunSettings {
    bool stop_on_failure = false; // the policy before the first "!on-failure"
    bool unanswered_ends = false; // a prompt without an answer ends the run
    // An execution of the learn buffer over the block or the file that ends by itself ("Execute
    // done ...", a command of it could not go on) did its work: a learn file played by batch
    // mode ends that way after its last pass.
    bool execution_end_succeeds = false;
    // Set: the script drives the hex editor on this file instead of the text windows.
    std::string hex_file;
};

struct [[nodiscard]] ScriptOutcome {
    enum End {
        Completed,  // every item was run (or the last window was closed)
        Failed,     // a command failed while the policy was "stop"
        Unanswered, // a prompt had no answer
        StepFailed, // a step (open, save, standard output) failed
        Stopped,    // the steps asked to stop (a stop signal)
    } end = Completed;
    int line = 0;                  // the script line where the run ended (not Completed)
    std::int64_t replacements = 0; // replacements made by the replace commands of the run
    int failures = 0;              // commands that failed while the policy was "continue"
};

class ScriptExecutor final : public InputPort {
  public:
    ScriptExecutor(const std::vector<ScriptItem>& items, ScriptHost& host, ScriptSteps& steps)
        : m_items(items), m_host(host), m_steps(steps) {}
    ScriptExecutor(const ScriptExecutor&) = delete;
    ScriptExecutor& operator=(const ScriptExecutor&) = delete;

    // Loads the key tables: term.cod of `data_dir` and `key_file` ("" = ko.key there);
    // failed() with the message when a file is missing or wrong.
    platform::Outcome load_keys(const std::string& data_dir, const std::string& key_file,
                                bool edit_allowed);
    // Key assignments (as option "f" gives them) for the next load_keys.
    void set_assignments(std::vector<std::string> assignments) {
        m_keys.set_assignments(std::move(assignments));
    }
    // Runs the whole script from its first item on the current window.
    ScriptOutcome run(const ScriptRunSettings& settings);

    bool wait_for_input() override;
    bool take_menu_command(ko::engine::SourceCommand& command) override;
    bool stop_requested() override;
    // The script line of the item being run.
    int current_line() const { return m_current_line; }

  private:
    static bool more_keys(void* context);
    static void queue_following_answers(void* context);
    static void command_stopped(bool interrupted);
    void push_keys(const ScriptItem& item);
    // The item was taken: the rest of its repeat count follows it.
    void start_count(const ScriptItem& item);
    // Looks at what the commands since the last wait did; false when the run ends here.
    bool settle_last_commands();
    bool run_step(const ScriptItem& item);
    void hand_out(const ScriptItem& item);
    bool end_run(ScriptOutcome::End end);
    // False, with a message, for a code beyond every command code of the program.
    bool known_code(const ScriptItem& item);

    const std::vector<ScriptItem>& m_items;
    ScriptHost& m_host;
    ScriptSteps& m_steps;
    ScriptKeyPath m_keys;
    std::size_t m_next = 0;
    // The item of a repeat count and how many more times it runs (0: none).
    const ScriptItem* m_pending = nullptr;
    int m_pending_count = 0;
    ko::engine::SourceCommand m_command;
    ScriptRunSettings m_settings;
    ScriptOutcome m_outcome;
    bool m_stop_on_failure = false;
    bool m_ended = false;
    int m_current_line = 0;
    unsigned m_commands_since_check = 0; // commands handed out since the steps were asked
    // Set by the engine's stop_execution during the commands since the last wait.
    bool m_stopped = false;
    bool m_interrupted = false;
    bool m_execution_ended = false; // the stop ended an execution of the learn buffer
    // !repeat: the item being repeated (null: none) and the state before its last run.
    const ScriptItem* m_repeat = nullptr;
    std::size_t m_repeat_answers = 0; // the first answer item behind it
    std::vector<long long> m_repeat_state;
};

} // namespace ko::keys
