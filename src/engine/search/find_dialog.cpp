/*
 * Turns the find and replace dialog's settings into a short string of option letters and back, so
 * that any host can ask for them as text. Host::ask_find asks in turn for the search text, then
 * the replacement when replacing, then the option letters and, for find in files, the file types
 * and directories. It writes the fields back only when every prompt is confirmed. The free
 * ask_find goes to the engine's current host, and ScriptedHost::ask_find takes the same answers
 * from its queue in that order.
 */
#include "engine/search/find_dialog.hpp"

#include <algorithm>
#include <cctype>

#include "engine/core/engine_state.hpp"
#include "engine/screen/host.hpp"
#include "platform/error_box.hpp"

namespace ko::engine {

namespace {

bool has(const std::string& letters, char c) {
    return letters.find(c) != std::string::npos;
}

// The dialog's settings as the letters of a text answer (see ScriptedAnswer::Find).
std::string option_letters(const FindDialogFields& f) {
    std::string letters;
    if (f.regex) letters += 'r';
    // 'c' stands for a case-sensitive search, the opposite of ignore_case, so the default settings
    // give no letter.
    if (!f.ignore_case) letters += 'c';
    if (f.find_word) letters += 'w';
    if (f.direction < 0) letters += 'u';
    // A replace dialog carries its own '*', '?' and 'B' letters instead of a scope letter.
    if (f.replace) {
        letters += f.replace_options;
    } else if (f.scope == 1) {
        letters += 'l';
    } else if (f.scope == 2) {
        letters += 'f';
        if (f.subdirectories) letters += 's';
    }
    return letters;
}

void apply_option_letters(FindDialogFields& f, std::string letters) {
    // Only 'B', '*' and '?' keep their case; normalised_replace_options then accepts 'B' and 'b'
    // alike.
    std::transform(letters.begin(), letters.end(), letters.begin(), [](char c) {
        return c == 'B' || c == '*' || c == '?' ? c : static_cast<char>(std::tolower(c));
    });
    f.regex = has(letters, 'r');
    f.ignore_case = !has(letters, 'c');
    f.find_word = has(letters, 'w');
    f.direction = has(letters, 'u') ? -1 : 1;
    if (f.replace) {
        f.replace_options = normalised_replace_options(letters);
        // Without a marked block, replacing in the block cannot be chosen, so its letter is
        // dropped.
        if (!f.block_marked)
            f.replace_options.erase(
                std::remove(f.replace_options.begin(), f.replace_options.end(), 'B'),
                f.replace_options.end());
    } else {
        // 'f' wins over 'l': the letters "lf" give scope 2.
        f.scope = has(letters, 'f') ? 2 : has(letters, 'l') ? 1 : 0;
        if (f.scope == 2) f.subdirectories = has(letters, 's');
    }
    // Without a text window only find in files can run, whatever the letters say, in either
    // dialog.
    if (!f.window_open) f.scope = 2;
}

} // namespace

// An empty text counts as blank too, since no character is found.
bool blank_field(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

void enter_history(std::vector<std::string>& history, const std::string& text) {
    if (text.empty()) return;
    const auto known = std::find(history.begin(), history.end(), text);
    // A known text is taken out first so that it stands once, at the front: entering "b" into
    // ["a","b"] gives ["b","a"].
    if (known != history.end()) history.erase(known);
    history.insert(history.begin(), text);
    if (history.size() > kFindHistorySize) history.resize(kFindHistorySize);
}

std::string normalised_replace_options(const std::string& options) {
    std::string result;
    const std::size_t all = options.find('*');
    const std::size_t ask = options.find('?');
    // npos is the largest size_t, so a missing letter never comes first: "?x*" gives '?' because 0
    // < 2, and "*" alone gives '*'.
    if (all != std::string::npos || ask != std::string::npos) result += all < ask ? '*' : '?';
    if (has(options, 'B') || has(options, 'b')) result += 'B';
    return result;
}

int Host::ask_find(FindDialogFields& fields) {
    const char* topic = fields.regex ? "regExp.htm" : "searchstring.htm";
    // Working copies: a cancel at any prompt leaves `fields` as they were.
    std::string search = fields.search_text;
    if (ask_string(fields.replace ? "Replace:" : "Find:", topic, search, kFindTextLength) !=
        kPromptConfirmed)
        return kPromptCancelled;
    std::string replacement = fields.replacement_text;
    if (fields.replace &&
        ask_string("Replace by:", topic, replacement, kFindTextLength) != kPromptConfirmed)
        return kPromptCancelled;
    std::string letters = option_letters(fields);
    const char* prompt =
        fields.replace ? "Options (R expression, C case, W word, U up, * all, ? ask, B block):"
                       : "Options (R expression, C case, W word, U up, L list, F files, "
                         "S subdirectories):";
    // The option letters answer may be at most 16 characters long.
    if (ask_string(prompt, topic, letters, 16) != kPromptConfirmed) return kPromptCancelled;
    FindDialogFields chosen = fields;
    chosen.search_text = search;
    chosen.replacement_text = replacement;
    apply_option_letters(chosen, letters);
    if (!chosen.replace && chosen.scope == 2) {
        // The find-in-files fields; both must hold something.
        while (true) {
            if (ask_string("In files/file types:", nullptr, chosen.file_types, kFindTextLength) !=
                    kPromptConfirmed ||
                ask_string("In directories:", nullptr, chosen.directories, kFindTextLength) !=
                    kPromptConfirmed)
                return kPromptCancelled;
            // On a blank field the error box shows and both fields are asked again, with their
            // last answers as defaults.
            if (!blank_field(chosen.file_types) && !blank_field(chosen.directories)) break;
            platform::show_error_box(kFindFilesFieldsMissing);
        }
    }
    fields = chosen;
    return kPromptConfirmed;
}

int ask_find(FindDialogFields& fields) {
    Host* host = engine().host;
    return host ? host->ask_find(fields) : kPromptCancelled;
}

int ScriptedHost::ask_find(FindDialogFields& fields) {
    asked.push_back({AskedQuestion::Find, fields.replace ? "Replace" : "Find"});
    // Any other kind of answer at the front is used up, so that the next question does not meet
    // it.
    if (answers.empty() || answers.front().kind != ScriptedAnswer::Find) {
        if (!answers.empty()) answers.pop_front();
        return kPromptCancelled;
    }
    const std::string letters = answers.front().text;
    answers.pop_front();
    const auto take_text = [this](std::string& text) {
        // A missing or non-text answer leaves the field as it was; a text is cut to
        // kFindTextLength characters.
        if (answers.empty() || answers.front().kind != ScriptedAnswer::Text) return;
        text = answers.front().text.substr(0, kFindTextLength);
        answers.pop_front();
    };
    take_text(fields.search_text);
    if (fields.replace) take_text(fields.replacement_text);
    // The letters are applied after the texts but before the scope test, so the file fields are
    // taken only when the letters chose find in files.
    apply_option_letters(fields, letters);
    if (!fields.replace && fields.scope == 2) {
        take_text(fields.file_types);
        take_text(fields.directories);
    }
    return kPromptConfirmed;
}

} // namespace ko::engine
