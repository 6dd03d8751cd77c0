// Argument files: the program's own ".arg" files and those named with -@file.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/paths.hpp"
#include "startup/argument_processing.hpp"
#include "startup/text_utils.hpp"

namespace ko::startup {

namespace {

// Deep enough for any sensible chain of files that name each other.
constexpr std::size_t kMaxArgumentFileNesting = 16;

} // namespace

// Makes one pass over the bytes. It tracks whether an argument has begun, whether a quoted stretch
// is open, and whether no byte of the current line has been seen yet. An empty argument is never
// returned, because finish drops it. So callers may read the first byte of every argument.
std::vector<std::string> split_argument_file(std::string_view text, bool& too_long) {
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    bool in_quotes = false;
    bool at_line_start = true;
    too_long = false;

    auto finish = [&]() {
        if (in_argument && !current.empty()) arguments.push_back(current);
        current.clear();
        in_argument = false;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        // A '#' is a comment only as the very first byte of a line; after a leading blank it is
        // ordinary text. The skip stops on the line end itself, which then ends the argument
        // below.
        if (at_line_start && ch == '#') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r')
                ++i;
            if (i == text.size()) break;
            ch = text[i];
        }
        at_line_start = false;
        if (ch == '\n' || ch == '\r') {
            // A line end ends the argument and any quoted stretch left open on that line.
            finish();
            in_quotes = false;
            at_line_start = true;
            continue;
        }
        // A NUL byte cannot be part of a file name (it would name another file): it
        // separates like a blank.
        if (ch == '\0' || (!in_quotes && (ch == ' ' || ch == '\t'))) {
            finish();
            continue;
        }
        // Inside or outside quotes, two quotes in a row give one literal quote. For example,
        // 'it''s here' becomes the single argument: it's here.
        if (ch == '\'') {
            in_argument = true;
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                current += '\'';
                ++i;
            } else {
                in_quotes = !in_quotes;
            }
        } else {
            in_argument = true;
            current += ch;
        }
        // The limit is checked after every appended byte. The arguments gathered so far come back,
        // but read_argument_file discards them when too_long is set.
        if (current.size() > kMaxArgumentLength) {
            too_long = true;
            return arguments;
        }
    }
    finish();
    return arguments;
}

ArgumentOutcome read_argument_file(const std::string& path, bool remember_first,
                                   ArgumentContext& context,
                                   std::optional<std::string>& first_file) {
    std::string real = platform::real_path_or_self(path);
    // A file already open further up the chain is skipped without an error, so files that name
    // each other end the recursion instead of looping.
    for (const std::string& open : context.open_argument_files)
        if (open == real) return ArgumentOutcome::Run; // a file that names itself
    if (context.open_argument_files.size() >= kMaxArgumentFileNesting) {
        context.error = "argument file " + path + " is nested more than " +
                        std::to_string(kMaxArgumentFileNesting) + " files deep";
        return ArgumentOutcome::UsageError;
    }

    std::string text;
    SmallFileStatus status = read_small_file(path, text);
    if (status == SmallFileStatus::Unreadable) return ArgumentOutcome::Run; // skipped quietly
    if (status == SmallFileStatus::TooLarge) {
        context.error = "argument file " + path + " is too large";
        return ArgumentOutcome::UsageError;
    }
    if (status == SmallFileStatus::NotRegular) {
        context.error = "argument file " + path + " is not a regular file";
        return ArgumentOutcome::UsageError;
    }

    bool too_long = false;
    std::vector<std::string> arguments = split_argument_file(text, too_long);
    if (too_long) {
        context.error = "an argument in " + path + " is too long";
        return ArgumentOutcome::UsageError;
    }

    // The real path is pushed only after every early return. Options applied below, which may read
    // further argument files, see this file as open. The pop after the loop runs on every exit
    // from it, including a break.
    context.open_argument_files.push_back(real);
    ArgumentOutcome outcome = ArgumentOutcome::Run;
    for (const std::string& argument : arguments) {
        if (argument[0] == '-') {
            outcome = apply_option(std::string_view(argument).substr(1), context);
            if (outcome != ArgumentOutcome::Run) break;
            continue;
        }
        std::string name = full_path_name(argument, context.cwd);
        if (name.size() > kMaxArgumentLength) {
            context.error = "file name too long: " + argument;
            outcome = ArgumentOutcome::UsageError;
            break;
        }
        // Each name goes to the front of the list, so a later name ends up ahead of an earlier
        // one. first_file still keeps the first name met.
        enter_file_name(context.options.files, name);
        if (remember_first && !first_file) first_file = name;
    }
    context.open_argument_files.pop_back();
    return outcome;
}

} // namespace ko::startup
