// The command line: splitting, mode, wildcards and the environment read before the
// arguments are applied.
#include "startup/command_line.hpp"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "keys/key_paths.hpp"
#include "platform/user_dirs.hpp"
#include "startup/box_table.hpp"
#include "startup/text_utils.hpp"
#include "syntax/languages.hpp"

namespace ko::startup {

namespace {

// An unset variable gives nullopt, while a variable set to empty gives an empty string; KO_TAB and
// KO_WORDCHARS keep that difference.
std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// A directory variable that is set but empty would name the root directory when joined;
// it counts as unset.
std::optional<std::string> env_dir(const char* name) {
    std::optional<std::string> value = env_value(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

// An empty directory stays empty, not "/", so names joined to it stay relative to the current
// directory.
std::string with_trailing_slash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Where "ko.cfg" lives without KO_CFG: a project that keeps its own in the current directory
// is served from there; otherwise the user's state directory, so that no directory the
// editor happens to start in (a version-control work tree) is left with one.
std::string default_settings_directory() {
    struct stat info {};
    // The empty result means the current directory; with_trailing_slash keeps it empty.
    if (::stat("ko.cfg", &info) == 0) return "";
    return platform::user_state_directory();
}

std::string current_directory() {
    char buffer[PATH_MAX];
    // getcwd fails when the path does not fit in PATH_MAX, and then "." is used.
    if (getcwd(buffer, sizeof buffer) != nullptr) return buffer;
    return ".";
}

} // namespace

platform::Outcome take_batch_options(std::vector<std::string>& argv, StartupOptions& options) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Everything behind -s is one file name, and everything behind -- a file name.
        if (equals_ignore_case(a, "-s") || a == kEndOfOptions) {
            // "-s" or "--" is copied together with everything behind it, so split_command_line
            // still sees and applies them.
            rest.insert(rest.end(), argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end());
            break;
        }
        // "-q" may appear anywhere before "-s" or "--"; after "-x" is applied, a later "-x"
        // replaces the script name.
        if (equals_ignore_case(a, "-q")) {
            options.batch_quiet = true;
            continue;
        }
        // "-xrun.ks" and "-Xrun.ks" take the script from the same argument; otherwise the next
        // argument is taken even if it starts with '-', and a missing or empty next argument
        // fails.
        if (a.size() >= 2 && a[0] == '-' && (a[1] == 'x' || a[1] == 'X')) {
            if (a.size() > 2) {
                options.batch_script = a.substr(2);
            } else if (i + 1 < argv.size() && !argv[i + 1].empty()) {
                options.batch_script = argv[++i];
            } else {
                return platform::failure(EINVAL, "option -x needs the name of a script");
            }
            continue;
        }
        rest.push_back(a);
    }
    argv = std::move(rest);
    return {};
}

std::vector<CommandArgument> split_command_line(const std::vector<std::string>& argv,
                                                bool& too_long) {
    std::vector<CommandArgument> arguments;
    too_long = false;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (argv[i] == kEndOfOptions) {
            // Every argument behind it is a file name as typed, whatever it begins with.
            for (std::size_t j = i + 1; j < argv.size(); ++j) {
                // The long argument is still collected; the flag lets the caller reject the whole
                // command line.
                if (argv[j].size() > kMaxArgumentLength) too_long = true;
                arguments.push_back({argv[j], true});
            }
            break;
        }
        // "-s my file.txt" becomes the single file name "my file.txt", and a bare "-s" adds
        // nothing; only the joined length is checked.
        if (equals_ignore_case(argv[i], "-s")) {
            std::string rest;
            for (std::size_t j = i + 1; j < argv.size(); ++j) {
                if (j > i + 1) rest += ' ';
                rest += argv[j];
            }
            if (rest.size() > kMaxArgumentLength) too_long = true;
            if (!rest.empty()) arguments.push_back({rest, true});
            break;
        }
        if (argv[i].size() > kMaxArgumentLength) too_long = true;
        arguments.push_back({argv[i], false});
    }
    return arguments;
}

std::string program_base_name(std::string_view argv0) {
    std::size_t slash = argv0.rfind('/');
    std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    // dot > 0 keeps a leading-dot name such as ".ko" whole; "/usr/bin/ya.sh" gives "ya".
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

bool is_hex_mode(std::string_view base_name, const std::vector<CommandArgument>& arguments) {
    if (equals_ignore_case(base_name, "ya")) return true;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
        if (!it->literal_file && equals_ignore_case(it->text, "-ya")) return true;
    return false;
}

bool has_wildcard(std::string_view text) {
    return text.find_first_of("*?[") != std::string_view::npos;
}

std::vector<CommandArgument> expand_wildcards(const std::vector<CommandArgument>& arguments) {
    std::vector<CommandArgument> expanded;
    expanded.reserve(arguments.size());
    for (const CommandArgument& argument : arguments) {
        // Options, names taken as typed and names without a wildcard are passed on unchanged.
        if (argument.literal_file || argument.text.empty() || argument.text[0] == '-' ||
            !has_wildcard(argument.text)) {
            expanded.push_back(argument);
            continue;
        }
        glob_t matches{};
        // With flags 0, glob returns its matches sorted.
        int status = glob(argument.text.c_str(), 0, nullptr, &matches);
        if (status != 0) {
            // No match, or no memory for the list: the argument stays as it was typed.
            globfree(&matches);
            expanded.push_back(argument);
            continue;
        }
        for (std::size_t i = 0; i < matches.gl_pathc; ++i) {
            struct stat info {};
            const char* path = matches.gl_pathv[i];
            // A match that stat cannot read, such as a dangling link, is kept; when every match is
            // a directory, nothing is added and the argument is gone.
            if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) continue;
            expanded.push_back({path, false});
        }
        globfree(&matches);
    }
    return expanded;
}

std::string running_program_path(std::string_view argv0) {
    char buffer[PATH_MAX];
    // One byte is kept back from readlink, which adds no NUL; a failed call or an empty result
    // falls back to argv0.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) return std::string(buffer, static_cast<std::size_t>(length));
    return std::string(argv0);
}

std::string directory_of(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return "./";
    // "src/a.cpp" gives "src/" and "/ko" gives "/", with the slash kept so names can be appended
    // directly.
    return std::string(path.substr(0, slash + 1));
}

StartupArguments read_startup_arguments(int argc, const char* const* argv,
                                        const ArgumentHooks& hooks, StartupOptions& options) {
    // With no argv[0] the program is named "ko"; a null argument becomes an empty string.
    std::string_view argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "ko";
    std::vector<std::string> raw;
    for (int i = 1; i < argc; ++i)
        raw.emplace_back(argv[i] != nullptr ? argv[i] : "");

    ArgumentContext context;
    context.hooks = hooks;
    StartupOptions& o = context.options;
    // A failure to take the batch options is held back until the mode defaults are set, so that
    // even a usage error returns options for the right mode.
    platform::Outcome batch = take_batch_options(raw, o);

    bool too_long = false;
    std::vector<CommandArgument> arguments = split_command_line(raw, too_long);

    o.program_path = running_program_path(argv0);
    o.program_dir = directory_of(o.program_path);
    o.base_name = program_base_name(argv0);
    if (o.base_name.empty()) o.base_name = "ko";
    // The mode must be chosen before process_arguments runs, because it works on these defaults.
    set_mode_defaults(o, is_hex_mode(o.base_name, arguments));
    // On a usage error the options read so far are handed to the caller, who needs them to show
    // the usage screen.
    const auto usage_error = [&options, &o](platform::Outcome why) {
        options = std::move(o);
        StartupArguments read;
        read.error = why.error;
        read.message = std::move(why.message);
        read.next = ArgumentOutcome::UsageError;
        return read;
    };
    if (batch.failed()) return usage_error(std::move(batch));
    if (too_long) {
        return usage_error(platform::failure(EINVAL, "an argument is longer than " +
                                                         std::to_string(kMaxArgumentLength) +
                                                         " characters"));
    }
    // Wildcards are expanded only after the length check, so a long pattern is rejected before
    // glob sees it.
    arguments = expand_wildcards(arguments);

    // An empty KO_PATH or KO_CFG counts as unset, so the defaults apply instead.
    o.home_dir = with_trailing_slash(
        env_dir("KO_PATH").value_or(keys::installed_data_directory(o.program_dir)));
    o.cfg_dir = with_trailing_slash(env_dir("KO_CFG").value_or(default_settings_directory()));
    // BOXTABLE names a directory; its boxtable.set is applied to the table before the arguments
    // are processed.
    if (std::optional<std::string> box_dir = env_dir("BOXTABLE"))
        read_box_table_file(join_path(*box_dir, "boxtable.set"), o.box_table);
    o.env_tabs = env_value("KO_TAB");
    o.env_wordchars = env_value("KO_WORDCHARS");
    context.cwd = current_directory();

    StartupArguments read;
    read.next = process_arguments(arguments, context);
    const std::string& language = context.options.syntax;
    // The language is checked only when the arguments lead to a run; an empty name or "none" means
    // no language.
    if (read.next == ArgumentOutcome::Run && !language.empty() && language != "none" &&
        !syntax::find_language(language)) {
        read.next = ArgumentOutcome::UsageError;
        context.error = "unknown language in option -syntax=" + language;
    }
    // Both error outcomes carry EINVAL, and the message may be empty.
    if (read.next == ArgumentOutcome::UsageError || read.next == ArgumentOutcome::SettingsError)
        read.error = EINVAL;
    read.message = std::move(context.error);
    // The options are handed back on every outcome, errors included.
    options = std::move(context.options);
    return read;
}

} // namespace ko::startup
