// The order in which the argument files, EOL_TR and the command line are applied.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "keys/key_names.hpp"
#include "platform/device_names.hpp"
#include "platform/paths.hpp"
#include "platform/user_dirs.hpp"
#include "startup/argument_processing.hpp"
#include "startup/text_utils.hpp"

namespace ko::startup {

namespace {

// The directory of the second argument file: KO_ARG, else the configuration directory when
// the file is there, else HOME; none when all are unset.
std::optional<std::string> second_argument_dir(const std::string& file_name) {
    if (const char* value = std::getenv("KO_ARG"); value != nullptr && *value != '\0')
        return std::string(value);
    if (const std::string config = platform::user_config_directory();
        !config.empty() && ::access((config + file_name).c_str(), F_OK) == 0)
        return config;
    if (const char* value = std::getenv("HOME"); value != nullptr && *value != '\0')
        return std::string(value);
    return std::nullopt;
}

ArgumentOutcome process_file_argument(const std::string& argument, ArgumentContext& context) {
    // In batch mode "-" is standard input, not a file of that name.
    const bool standard_input = argument == "-" && !context.options.batch_script.empty();
    std::string name = standard_input ? argument : full_path_name(argument, context.cwd);
    if (name.size() > kMaxArgumentLength) {
        context.error = "file name too long: " + argument;
        return ArgumentOutcome::UsageError;
    }
    enter_file_name(context.options.files, name);
    context.result = name;
    return ArgumentOutcome::Run;
}

} // namespace

std::string full_path_name(std::string_view name, std::string_view cwd) {
    if (platform::is_device_name(name)) return std::string(name);
    std::string joined;
    if (!name.empty() && name[0] == '/')
        joined = std::string(name);
    else
        joined = join_path(cwd, name);

    // Drop "." components and doubled slashes; keep "..", which the file system resolves.
    std::string result;
    std::size_t pos = 0;
    bool absolute = !joined.empty() && joined[0] == '/';
    while (pos <= joined.size()) {
        std::size_t end = joined.find('/', pos);
        if (end == std::string::npos) end = joined.size();
        std::string_view part(joined.data() + pos, end - pos);
        if (!part.empty() && part != ".") {
            if (!result.empty() || absolute) result += '/';
            result += part;
        }
        pos = end + 1;
    }
    if (result.empty()) result.assign(1, absolute ? '/' : '.');
    return result;
}

void resolve_key_assignments(std::vector<KeyAssignment>& assignments) {
    std::vector<KeyAssignment> valid;
    for (KeyAssignment& assignment : assignments) {
        std::size_t end = 0;
        int key = keys::key_name_lookup(assignment.option_text, &end);
        if (key == 0 || end >= assignment.option_text.size() ||
            (assignment.option_text[end] != '=' && assignment.option_text[end] != '#'))
            continue; // no key name, or nothing assigned to it: the option is ignored
        assignment.key_code = key;
        assignment.command = assignment.option_text.substr(end + 1);
        valid.push_back(std::move(assignment));
    }
    assignments = std::move(valid);
}

void enter_file_name(std::vector<std::string>& files, const std::string& name) {
    auto found = std::find(files.begin(), files.end(), name);
    if (found != files.end()) files.erase(found);
    files.insert(files.begin(), name);
}

ArgumentOutcome process_arguments(const std::vector<CommandArgument>& arguments,
                                  ArgumentContext& context) {
    StartupOptions& options = context.options;
    const std::string arg_file_name = options.base_name + ".arg";

    // The program's own argument files: beside the key files, then in KO_ARG or HOME.
    const std::string first_path = join_path(options.home_dir, arg_file_name);
    std::optional<std::string> first_named;
    context.from_command_line = false;
    ArgumentOutcome outcome = read_argument_file(first_path, true, context, first_named);
    if (outcome != ArgumentOutcome::Run) return outcome;

    std::optional<std::string> second_named;
    if (std::optional<std::string> dir = second_argument_dir(arg_file_name)) {
        const std::string second_path = join_path(*dir, arg_file_name);
        if (platform::real_path_or_self(second_path) != platform::real_path_or_self(first_path)) {
            outcome = read_argument_file(second_path, true, context, second_named);
            if (outcome != ArgumentOutcome::Run) return outcome;
        }
    }
    if (first_named)
        context.result = first_named;
    else if (second_named)
        context.result = second_named;

    // EOL_TR: the translations of a text editor only; binary hex mode reads bytes as they are.
    if (!options.hex_mode)
        if (const char* eol_tr = std::getenv("EOL_TR")) apply_eol_tr(eol_tr, options);

    // An option b anywhere switches off what EOL_TR and the argument files turned on;
    // translations given on the command line before b (processed after it) stay on.
    bool any_b = std::any_of(arguments.begin(), arguments.end(), [](const CommandArgument& a) {
        return !a.literal_file && !a.text.empty() && a.text[0] == '-' &&
               is_option_b(std::string_view(a.text).substr(1));
    });
    if (any_b || (options.binary_mode && !options.hex_mode)) options.eol_translations.fill(false);

    // The command line from the last argument to the first: an earlier option wins.
    context.from_command_line = true;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
        const CommandArgument& argument = *it;
        if (argument.text.empty()) continue;
        const bool standard_input = argument.text == "-" && !options.batch_script.empty();
        if (!argument.literal_file && argument.text[0] == '-' && !standard_input)
            outcome = apply_option(std::string_view(argument.text).substr(1), context);
        else
            outcome = process_file_argument(argument.text, context);
        context.from_command_line = true;
        if (outcome != ArgumentOutcome::Run) return outcome;
    }

    options.key_assignments = context.command_line_assignments;
    options.key_assignments.insert(options.key_assignments.end(), context.file_assignments.begin(),
                                   context.file_assignments.end());
    resolve_key_assignments(options.key_assignments);
    if (context.result) {
        enter_file_name(options.files, *context.result);
        options.first_file = *context.result;
    }
    return ArgumentOutcome::Run;
}

} // namespace ko::startup
