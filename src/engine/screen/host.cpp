/*
 * Sends the engine's free prompt, beep and clipboard functions to the installed host, with fixed
 * fallbacks when none is installed. It also implements the scripted test host. The scripted host
 * records each question in `asked` and takes one entry from the front of `answers` for each
 * question. An entry of the wrong kind is still taken and counts as a cancel, so later answers
 * stay matched to later questions.
 */
#include "engine/screen/host.hpp"

#include <cctype>

#include "engine/core/engine_state.hpp"

namespace ko::engine {

int ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
               std::size_t max_length) {
    Host* host = engine().host;
    // Without a host, `answer` keeps its default and the caller sees a cancel.
    return host ? host->ask_string(prompt, help_topic, answer, max_length) : kPromptCancelled;
}

void ask_file(const std::string& title, std::string& answer, int flags,
              storage::ItemList* current_list) {
    if (Host* host = engine().host) {
        host->ask_file(title, answer, flags, current_list);
    } else {
        // Without a host the name is emptied, which is also how a cancelled file prompt comes
        // back.
        answer.clear();
    }
}

int ask_yes_no(const std::string& question, bool message_box, int box_flags, bool* all) {
    Host* host = engine().host;
    return host ? host->ask_yes_no(question, message_box, box_flags, all) : kAnswerEscape;
}

char ask_letter(const std::string& question, const std::string& letters) {
    Host* host = engine().host;
    return host ? host->ask_letter(question, letters) : 0;
}

// Asks through the installed host's ask_string until a listed letter comes back. A wrong letter
// beeps and asks again, and a cancelled or empty answer gives 0. Only the typed character is
// upper-cased, so `letters` must be upper case. Example: typing "y" with letters "YN" returns 'Y'.
char Host::ask_letter(const std::string& question, const std::string& letters) {
    while (true) {
        std::string answer;
        if (ask_string(question, nullptr, answer, 1) != kPromptConfirmed || answer.empty()) {
            return 0;
        }
        const char typed = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
        if (letters.find(typed) != std::string::npos) return typed;
        beep();
    }
}

void beep() {
    if (Host* host = engine().host) host->beep();
}

void pause_after_message(int seconds) {
    if (Host* host = engine().host) host->pause_after_message(seconds);
}

bool set_clipboard_text(const std::string& utf8) {
    Host* host = engine().host;
    return host && host->set_clipboard_text(utf8);
}

ClipboardStatus clipboard_text(std::string& utf8) {
    Host* host = engine().host;
    // A missing host reports Busy rather than NoText, so callers treat it as a clipboard that
    // cannot be opened.
    return host ? host->clipboard_text(utf8) : ClipboardStatus::Busy;
}

platform::Outcome ScriptedHost::run_child(const ChildRequest& request) {
    std::string line;
    // Example: argv {"sh", "-c", "ls"} is recorded as "sh|-c|ls", and nothing is run.
    for (const std::string& arg : request.argv)
        line += (line.empty() ? "" : "|") + arg;
    children.push_back(line);
    return {};
}

int ScriptedHost::ask_string(const std::string& prompt, const char* /*help_topic*/,
                             std::string& answer, std::size_t max_length) {
    asked.push_back({AskedQuestion::String, prompt});
    // A non-Text entry at the front is taken off and counts as a cancel.
    if (answers.empty() || answers.front().kind != ScriptedAnswer::Text) {
        if (!answers.empty()) answers.pop_front();
        return kPromptCancelled;
    }
    // The scripted text is cut to max_length, as the prompt's contract requires.
    answer = answers.front().text.substr(0, max_length);
    answers.pop_front();
    return kPromptConfirmed;
}

void ScriptedHost::ask_file(const std::string& title, std::string& answer, int flags,
                            storage::ItemList* /*current_list*/) {
    asked.push_back({AskedQuestion::File, title, flags});
    if (answers.empty() || answers.front().kind != ScriptedAnswer::Text) {
        answer.clear();
    } else {
        answer = answers.front().text;
    }
    // Exactly one entry is taken, whether or not its text was used.
    if (!answers.empty()) answers.pop_front();
}

int ScriptedHost::ask_yes_no(const std::string& question, bool /*message_box*/, int /*box_flags*/,
                             bool* all) {
    asked.push_back({AskedQuestion::YesNo, question});
    if (answers.empty()) return kAnswerEscape;
    const ScriptedAnswer::Kind kind = answers.front().kind;
    answers.pop_front();
    switch (kind) {
    case ScriptedAnswer::Yes:
        return kAnswerYes;
    case ScriptedAnswer::No:
        return kAnswerNo;
    // All answers yes and also sets the caller's flag when a pointer was given. Text, Cancel,
    // Escape and Find entries fall to the default and come out as Escape.
    case ScriptedAnswer::All:
        if (all) *all = true;
        return kAnswerYes;
    default:
        return kAnswerEscape;
    }
}

} // namespace ko::engine
