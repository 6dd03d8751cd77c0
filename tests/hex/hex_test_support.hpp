#pragma once
// A hex editor on a file of a test directory, with a UI that answers from a queue and keeps
// every message.

#include <fcntl.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hex/hex_editor.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"

namespace ko::hex::test {

using ::ko::testing::read_file;

class QueueUi final : public HexUi {
  public:
    std::vector<std::string> messages;
    std::deque<std::string> strings; // answers to ask_string and ask_file_name; "\x1b" cancels
    std::deque<int> questions;       // answers to ask_yes_no_escape
    std::vector<std::string> asked;
    int beeps = 0;
    int redraws = 0;
    int text_changes = 0;

    void message(const std::string& text) override { messages.push_back(text); }
    void wait_seconds(int) override {}
    void beep() override { ++beeps; }
    void redraw() override { ++redraws; }
    bool ask_string(const std::string& prompt, const char*, std::string& answer,
                    std::size_t max_length) override {
        asked.push_back(prompt);
        return take(answer, max_length);
    }
    bool ask_file_name(const std::string& title, std::string& answer) override {
        asked.push_back(title);
        return take(answer, 4096) && !answer.empty();
    }
    int ask_yes_no_escape(const std::string& question) override {
        asked.push_back(question);
        if (questions.empty()) return kHexEscape;
        const int a = questions.front();
        questions.pop_front();
        return a;
    }
    int read_answer_key(const std::string&, const std::string&) override { return kHexEscape; }
    void text_changed() override { ++text_changes; }

    std::string last_message() const { return messages.empty() ? "" : messages.back(); }

  private:
    bool take(std::string& answer, std::size_t max_length) {
        if (strings.empty() || strings.front() == "\x1b") {
            if (!strings.empty()) strings.pop_front();
            return false;
        }
        answer = strings.front().substr(0, max_length);
        strings.pop_front();
        return true;
    }
};

// Bytes 0, 1, 2, … (mod 256) of the given length.
inline std::string counting_bytes(std::size_t length) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        s[i] = static_cast<char>(i & 0xFF);
    return s;
}

// Opens `path` read-write (or read-only) in an editor started at offset `start`.
inline bool open_editor(HexEditor& hex, QueueUi& ui, const std::string& path, bool writable = true,
                        std::uint64_t start = 0) {
    platform::DevHandle h = platform::dev_open(path.c_str(), writable ? O_RDWR : O_RDONLY);
    if (!platform::is_open(h)) return false;
    hex_open(hex, h, path, ui, writable, false);
    return hex_start(hex, start);
}

} // namespace ko::hex::test
