#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/read_settings.hpp"

namespace ko::startup {

// The nine line-end translations are those of the file reader, in the order of their flags.
using files::EolTranslation;
using files::kEolTranslationCount;
using enum files::EolTranslation;

// The fourteen pieces of the box-character table, in the order start-up hands them on.
enum BoxPiece : int {
    BOX_BLOK = 0, // block character
    BOX_SUL,      // single line, upper left
    BOX_SUM,      // single line, upper middle
    BOX_SUR,      // single line, upper right
    BOX_SMR,      // single line, middle right
    BOX_SLR,      // single line, lower right
    BOX_BAR,      // bar character
    BOX_SLM,      // single line, lower middle
    BOX_SLL,      // single line, lower left
    BOX_SML,      // single line, middle left
    BOX_SMM,      // single line, middle (cross)
    BOX_SHO,      // single line, horizontal
    BOX_SVE,      // single line, vertical
    BOX_MAR,      // marker character
    kBoxPieceCount
};

// Code page 437 defaults of the box pieces, in BoxPiece order.
constexpr std::array<std::uint8_t, kBoxPieceCount> kDefaultBoxTable = {
    0xFE, 0xDA, 0xC2, 0xBF, 0xB4, 0xD9, 0xB0, 0xC1, 0xC0, 0xC3, 0xC5, 0xC4, 0xB3, 0xDB};

// One function-key assignment of the option f ("-fKEY_F5=make $0").
struct KeyAssignment {
    std::string option_text; // the option text after "f": key name, "=" or "#", command
    int key_code = 0;        // the key code of the key name
    std::string command;     // the text after "=" or "#"; "$0" stands for the current file
};

// What the arguments ask the program to do.
enum class [[nodiscard]] ArgumentOutcome{
    Run,           // start the editor with the settings and files found
    UsageError,    // one line naming the option on standard error, exit status 2
    Help,          // -h or --help: show the usage screen, exit status 0
    KeyCodes,      // -c: the key-code display, then end
    SettingsError, // a wrong t= or w= text was reported; exit status 2
};

// The exit status of a command line the program cannot follow (an unknown option, a wrong
// option value), as Linux tools have it; the usage screen stays for -h.
constexpr int kUsageErrorStatus = 2;

// The longest period of timed backups (-st#): a week. The timers that wait for it count
// milliseconds in an int, which a longer period would overflow.
constexpr int kMaxBackupSeconds = 7 * 24 * 60 * 60;

// Everything the command line, the argument files and the environment decide for a run.
// Start-up applies it to the engine, the files and the keys. Defaults are those of text
// mode; `set_mode_defaults` switches to the hex-mode values.
struct StartupOptions {
    // Program and mode.
    std::string program_path;          // full path of the running program (/proc/self/exe)
    std::string program_dir;           // its directory, ending in "/"
    std::string base_name = "ko";      // argv[0] without directory and extension; "ya" in hex mode
    std::string help_base_name = "ko"; // base name of the help file: base_name, "ko" in hex mode
    bool hex_mode = false;             // program named "ya" (any case) or option -ya

    // Directories from the environment, each ending in "/" when not empty.
    std::string home_dir; // KO_PATH, else program_dir: key files, term.cod, first .arg
    std::string cfg_dir;  // KO_CFG, else "" (the current directory): ko.cfg
    std::string key_file; // -dkeyfile: alternative key-definition file; "" = none

    // Read and write settings.
    std::string eol_string = "\n"; // -m (text mode) "\r\n", -u "\n"; UNIX files by default
    bool eol_forced = false;       // -m (text mode) or -u: every file read and written so;
                                   // else each file's first line end decides
    bool detect_utf8 = true;       // -utf8- clears it: UTF-8 files are read as bytes
    std::array<bool, kEolTranslationCount> eol_translations{}; // -CR2LF ... and EOL_TR; -b clears
    bool binary_mode = false;                                  // -b; on in hex mode
    bool keep_tabs = true;           // -nt, -t2b and -b clear it; off in hex mode
    bool interpret_tabs = true;      // -nt and -b clear it; off in hex mode
    bool trim_trailing = false;      // whole lines read and written lose trailing blanks
    bool trim_changed = false;       // -ts: the lines the user changes lose them
    bool text_in_memory = true;      // off in hex mode unless -m is given there
    bool oem_file = false;           // -o
    bool force_unicode = false;      // -uni
    std::string charset;             // -charset=NAME: iconv's name ("UTF-8": no guess)
    bool oem_to_ansi = false;        // -oem2ansi
    bool ansi_to_oem = false;        // -ansi2oem
    bool delete_escapes = false;     // -e-
    int escape_display = 2;          // -e sets 1 (show control characters as ^char); 2 = off
    bool edit_allowed = true;        // -v and -v+ clear it
    bool settings_store_used = true; // -v clears it, -v+ sets it again
    bool line_numbers = false;       // -num: a gutter of line numbers left of the text
    std::string syntax; // -syntax=NAME: every file coloured as language NAME; "none": plain

    // Display and keys.
    bool show_high_chars = true;         // -a clears it: characters from 0x80 up shown as "."
    std::uint8_t hard_return_char = ' '; // -r[number]: the number, or 0xAB when absent or 0
    bool extension_shift_keys = true;    // -s- clears it, -s+ sets it
    bool set_icon = true;                // -i- clears it, -i+ sets it (consulted by nothing else)
    std::vector<KeyAssignment> key_assignments; // -f...: index 0 = leftmost on the command
                                                // line, then those of the argument files;
                                                // those without a key name are left out
    std::array<std::uint8_t, kBoxPieceCount> box_table = kDefaultBoxTable; // BOXTABLE

    // Tab stops and word characters, as texts for parse_tabs / parse_wordchars.
    std::optional<std::string> env_tabs;         // KO_TAB, applied first
    std::optional<std::string> env_wordchars;    // KO_WORDCHARS, applied first
    std::optional<std::string> option_tabs;      // -t=tabs, applied after KO_TAB
    std::optional<std::string> option_wordchars; // -w=wordchars, applied after KO_WORDCHARS

    // Backups.
    int backup_seconds = 0;    // -st#: back up every # seconds (at most kMaxBackupSeconds); 0 = off
    int backup_lines = 0;      // -sl#: back up every # changed lines; 0 = off
    bool keep_backups = false; // -k: keep the backup files at exit

    // Files.
    bool open_all = false;          // -t: open every file at once, tiled
    bool force_terminal = false;    // -tty: run in the terminal even with a display
    int start_line = 0;             // -lline[,column]: line of the first file; 0 = not given
    int start_column = 0;           // column of -l; 1 when only a line was given; 0 = not given
    std::vector<std::string> files; // the file list, front first; entering them from the
                                    // back to the front keeps files[0] in front
    std::string first_file;         // the file to open first (also files[0]); "" = none
    // The text piped to standard input ("ko -", "ls | ko"): shown in a window without a name.
    std::optional<std::string> standard_input_text;

    // Batch mode.
    std::string batch_script; // -x SCRIPT: run the script over the files; "" = no batch run
    bool batch_quiet = false; // -q: only failures are reported
};

// Sets the values that differ between text and hex mode (binary mode, tabs, trimming,
// text in memory, the help and argument-file names) and the hex_mode flag itself.
void set_mode_defaults(StartupOptions& options, bool hex_mode);

} // namespace ko::startup
