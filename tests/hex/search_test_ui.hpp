#pragma once
// A HexUi for the search tests: prompts answered from a list, keys for the replacement
// question from a list, and every message, prompt and beep recorded.

#include "hex/hex_ui.hpp"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace ko::hex::testing {

class SearchTestUi : public HexUi {
  public:
    std::deque<std::optional<std::string>> answers; // no value: the prompt is cancelled
    std::deque<int> keys;                           // answers to the replacement question
    int yes_no_escape = kHexYes;                    // answer to the save question
    int interrupt_after = -1; // the break check says stop from this call on (−1: never)

    std::vector<std::string> messages;
    std::vector<std::string> prompts; // prompt texts with the default offered: "P [default]"
    std::vector<std::string> questions;
    int beeps = 0;
    int waits = 0;
    int interrupt_checks = 0;
    bool text_marked_changed = false;

    void message(const std::string& text) override { messages.push_back(text); }
    void wait_seconds(int) override { ++waits; }
    void beep() override { ++beeps; }
    void redraw() override {}
    bool ask_string(const std::string& prompt, const char*, std::string& answer,
                    std::size_t max_length) override {
        prompts.push_back(prompt + " [" + answer + "]");
        if (answers.empty() || !answers.front()) {
            if (!answers.empty()) answers.pop_front();
            return false;
        }
        answer = answers.front()->substr(0, max_length);
        answers.pop_front();
        return true;
    }
    bool ask_file_name(const std::string&, std::string&) override { return false; }
    int ask_yes_no_escape(const std::string& question) override {
        questions.push_back(question);
        return yes_no_escape;
    }
    int read_answer_key(const std::string& prompt, const std::string&) override {
        questions.push_back(prompt);
        if (keys.empty()) return kHexEscape;
        const int key = keys.front();
        keys.pop_front();
        return key;
    }
    void text_changed() override { text_marked_changed = true; }
    bool interrupt_requested() override {
        ++interrupt_checks;
        return interrupt_after >= 0 && interrupt_checks > interrupt_after;
    }

    std::string last_message() const { return messages.empty() ? "" : messages.back(); }
};

} // namespace ko::hex::testing
