#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "startup/argument_processing.hpp"
#include "startup/command_line.hpp"
#include "support/temp_dir.hpp"

namespace ko::startup::testing {

using ::ko::testing::TempDir;

// Sets or unsets environment variables for one test and puts the old values back.
class EnvGuard {
  public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    void set(const std::string& name, const std::string& value) {
        remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        remember(name);
        unsetenv(name.c_str());
    }

  private:
    void remember(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The environment every argument test starts from: no variable of the program set, and
// the two argument-file directories pointing at empty directories.
struct ArgumentEnvironment {
    EnvGuard env;
    TempDir home;    // program directory / KO_PATH
    TempDir arg_dir; // KO_ARG
    ArgumentEnvironment() {
        for (const char* name :
             {"KO_PATH", "KO_ARG", "KO_CFG", "KO_TAB", "KO_WORDCHARS", "EOL_TR", "BOXTABLE"})
            env.unset(name);
        env.set("KO_ARG", arg_dir.path());
    }
};

// The built program: KO_BIN_DIR, else the bin directory beside the tests' directory.
inline std::string program_binary() {
    if (const char* bin = std::getenv("KO_BIN_DIR")) return std::string(bin) + "/ko";
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "bin" / "ko").string();
}

// Processes a command line (without the program name) in text or hex mode, with the
// working directory "/w".
inline ArgumentOutcome run_arguments(const std::vector<std::string>& argv, ArgumentContext& context,
                                     const std::string& home_dir, bool hex = false) {
    bool too_long = false;
    std::vector<CommandArgument> arguments = split_command_line(argv, too_long);
    if (too_long) return ArgumentOutcome::UsageError;
    context.options.base_name = "ko";
    set_mode_defaults(context.options, hex);
    context.options.home_dir = home_dir + "/";
    context.cwd = "/w";
    return process_arguments(arguments, context);
}

} // namespace ko::startup::testing
