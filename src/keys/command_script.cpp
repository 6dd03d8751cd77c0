/*
 * Turns a script's text into a list of ScriptItems, one line at a time, each stamped with its line
 * number. Lines opening with a quote become typed text and lines opening with '?' become prompt
 * answers, both taken raw. The rest are trimmed, skipped when blank or '#', and read as a '!'
 * step, a key item or a command word, the last two with an optional repeat count. The first line
 * not understood ends parsing with EINVAL and a "line N: ..." message.
 */
#include "keys/command_script.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "engine/core/dispatch_table.hpp"
#include "keys/key_script.hpp"

namespace ko::keys {

namespace {

using ko::engine::ScriptedAnswer;

// Strips blanks, tabs and CRs at both ends; a line of only these becomes empty.
std::string trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// `text` as a whole decimal number that an int holds: a number too large for one is no
// number, never another one cut to its low bits.
bool whole_int(const std::string& text, int& value) {
    if (text.empty()) return false;
    // errno is cleared first because strtol sets it only on a range error, so an old value would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // Characters left after the digits fail, so "12x" is no number; where long is wider than int,
    // the explicit bounds refuse what ERANGE does not.
    if (errno == ERANGE || !end || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// A line of the script that is not understood.
platform::Outcome at_line(int line, const std::string& reason) {
    return platform::failure(EINVAL, "line " + std::to_string(line) + ": " + reason);
}

// A command word: a name of the key files, "@CODE", either with "~" in front for scroll mode.
platform::Outcome parse_command_word(std::string word, ScriptItem& item) {
    // The '~' comes off before the '@' check, so "~@7" is code 7 in scroll mode.
    if (!word.empty() && word[0] == '~') {
        item.scroll_mode = true;
        word.erase(0, 1);
    }
    if (!word.empty() && word[0] == '@') {
        if (!whole_int(word.substr(1), item.code)) return at_line(item.line, "bad code " + word);
        return {};
    }
    item.code = ko::engine::command_code(word.c_str());
    // A code of -1000 counts as unknown here; a bare "~" leaves an empty word and is refused too.
    if (word.empty() || item.code == -1000) {
        return at_line(item.line, "unknown command " + word);
    }
    return {};
}

// The optional repeat count behind an item; failed() when it is there but not a count ≥ 1.
platform::Outcome read_repeat(std::istringstream& words, int line, int& repeat) {
    // A missing count leaves repeat at 1; a count must be 1 … 1000000 and be the last word, so
    // "NAME 3 x" fails.
    repeat = 1;
    std::string count;
    if (!(words >> count)) return {};
    char* end = nullptr;
    const long value = std::strtol(count.c_str(), &end, 10);
    std::string rest;
    if (!end || *end != '\0' || value < 1 || value > 1000000 || (words >> rest)) {
        return at_line(line, "bad repeat count");
    }
    repeat = static_cast<int>(value);
    return {};
}

// The items starting with "!": steps around the commands.
platform::Outcome parse_step(const std::string& word, std::istringstream& words, ScriptItem& item,
                             std::vector<ScriptItem>& items) {
    std::string argument;
    // Only the first word after the step is its argument; any further word is refused at the end.
    words >> argument;
    std::string rest;
    if (word == "!scrollbar") {
        item.kind = ScriptItem::ScrollBar;
        if (!whole_int(argument, item.code) || item.code <= 0) {
            return at_line(item.line, "!scrollbar needs a code");
        }
    } else if (word == "!open" || word == "!switch") {
        if (argument.empty()) {
            return at_line(item.line, word + " needs an argument");
        }
        item.kind = word == "!open" ? ScriptItem::Open : ScriptItem::Switch;
        item.text = argument;
        if (item.kind == ScriptItem::Switch && !whole_int(argument, item.code)) {
            return at_line(item.line, "!switch needs a window number");
        }
    } else if (word == "!save" || word == "!save-changed" || word == "!stdout") {
        if (!argument.empty()) {
            return at_line(item.line, word + " takes no argument");
        }
        item.kind = word == "!save"           ? ScriptItem::Save
                    : word == "!save-changed" ? ScriptItem::SaveChanged
                                              : ScriptItem::Stdout;
    } else if (word == "!choose") {
        char* end = nullptr;
        const long entry = std::strtol(argument.c_str(), &end, 10);
        // argument.empty() is tested because strtol leaves end at the start of an empty string,
        // where *end is '\0' and would pass.
        if (argument.empty() || *end != '\0' || entry < 1 || entry > 1000000000) {
            return at_line(item.line, "!choose needs an entry number");
        }
        item.kind = ScriptItem::Choose;
        item.code = static_cast<int>(entry);
    } else if (word == "!savelist") {
        if (!argument.empty()) {
            return at_line(item.line, word + " takes no argument");
        }
        item.kind = ScriptItem::SaveList;
    } else if (word == "!on-failure") {
        if (argument != "stop" && argument != "continue") {
            return at_line(item.line, "!on-failure needs stop or continue");
        }
        item.kind = ScriptItem::OnFailure;
        item.code = argument == "stop" ? 1 : 0;
    } else if (word == "!repeat") {
        if (argument.empty()) {
            return at_line(item.line, "!repeat needs a command");
        }
        // A key item is refused before parse_command_word so it is not read as a command; the word
        // may still carry '~' or '@'.
        if (is_key_item(argument)) {
            return at_line(item.line, "!repeat takes a command name, not a key");
        }
        if (platform::Outcome word_read = parse_command_word(argument, item); word_read.failed())
            return word_read;
        item.kind = ScriptItem::Repeat;
    } else {
        return at_line(item.line, "unknown step " + word);
    }
    if (words >> rest) {
        return at_line(item.line, "unexpected " + rest + " after " + word);
    }
    // The item is pushed only after every check, so a refused step adds nothing to items.
    items.push_back(item);
    return {};
}

} // namespace

bool is_key_item(const std::string& word) {
    // A key item starts with "KEY_" or is exactly two characters led by '^', such as "^B".
    return word.rfind("KEY_", 0) == 0 || (word.size() == 2 && word[0] == '^');
}

bool is_known_key_item(const std::string& word) {
    std::vector<KeyEvent> events;
    return key_events_for_item(word, events);
}

bool parse_prompt_answer(const std::string& text, ScriptedAnswer& answer) {
    // answer is reset first, so a false return leaves it default. Matching is exact and
    // case-sensitive: "yes " with a trailing blank is refused, while "text:" alone gives empty
    // text.
    answer = ScriptedAnswer{};
    if (text.rfind("text:", 0) == 0) {
        answer.kind = ScriptedAnswer::Text;
        answer.text = text.substr(5);
    } else if (text.rfind("find:", 0) == 0) {
        answer.kind = ScriptedAnswer::Find;
        answer.text = text.substr(5);
    } else if (text == "cancel") {
        answer.kind = ScriptedAnswer::Cancel;
    } else if (text == "yes") {
        answer.kind = ScriptedAnswer::Yes;
    } else if (text == "no") {
        answer.kind = ScriptedAnswer::No;
    } else if (text == "escape") {
        answer.kind = ScriptedAnswer::Escape;
    } else if (text == "all") {
        answer.kind = ScriptedAnswer::All;
    } else {
        return false;
    }
    return true;
}

ParsedScript parse_command_script(const std::string& text) {
    ParsedScript parsed;
    std::vector<ScriptItem>& items = parsed.items;
    // The returned result keeps the items parsed before the failing line, alongside the error and
    // message.
    const auto refuse = [&parsed](platform::Outcome why) {
        parsed.error = why.error;
        parsed.message = std::move(why.message);
        return parsed;
    };
    int line_number = 0;
    for (std::size_t at = 0; at < text.size();) {
        // A line ends at CR, LF or CR LF, however the script was saved.
        const std::size_t end = text.find_first_of("\r\n", at);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        const std::string raw = text.substr(at, stop - at);
        at = stop;
        if (at < text.size() && text[at] == '\r') {
            ++at;
            if (at < text.size() && text[at] == '\n') ++at;
        } else if (at < text.size()) {
            ++at;
        }
        ++line_number;
        ScriptItem item;
        item.line = line_number;
        // Quote and '?' lines are tested before trimming, so a leading blank sends them down the
        // word path instead.
        if (!raw.empty() && raw[0] == '"') {
            // Typed text: every character after the quote, blanks included.
            item.kind = ScriptItem::Text;
            item.text = raw.substr(1);
            items.push_back(item);
            continue;
        }
        if (!raw.empty() && raw[0] == '?') {
            // A prompt answer: the text after "text:" keeps its blanks too.
            item.kind = ScriptItem::Answer;
            if (!parse_prompt_answer(raw.substr(1), item.answer)) {
                return refuse(at_line(line_number, "unknown answer " + raw));
            }
            items.push_back(item);
            continue;
        }
        const std::string line = trim(raw);
        // Blank and '#' lines are skipped but still counted, so later messages keep the script's
        // own line numbers.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word[0] == '!') {
            if (platform::Outcome step = parse_step(word, words, item, items); step.failed())
                return refuse(std::move(step));
            continue;
        }
        if (is_key_item(word)) {
            // A key pressed: it takes the key path (script_key_path.hpp).
            if (!is_known_key_item(word)) {
                return refuse(at_line(line_number, "unknown key " + word));
            }
            item.kind = ScriptItem::Key;
            item.text = word;
        } else if (platform::Outcome command = parse_command_word(word, item); command.failed()) {
            return refuse(std::move(command));
        }
        // Keys and commands both take a repeat count; steps do not, as they return earlier.
        if (platform::Outcome repeat = read_repeat(words, line_number, item.repeat);
            repeat.failed())
            return refuse(std::move(repeat));
        items.push_back(item);
    }
    return parsed;
}

} // namespace ko::keys
