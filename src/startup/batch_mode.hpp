#pragma once
// Batch mode (-x SCRIPT): the command script, or a learn file written by LEARN_W, runs over
// each named file in turn on the headless screen, with the reading and writing options of the
// command line and the safe saves; no display, no terminal, no settings store and no registry.
// "-" as a file name is standard input, and saving it writes standard output, so that the
// program works as a filter.
#include "startup/startup_options.hpp"

namespace ko::startup {

// Exit statuses of a batch run.
constexpr int kBatchAllDone = 0;    // every file was processed
constexpr int kBatchFileFailed = 1; // a file could not be read or written, or a command failed
constexpr int kBatchBadScript = 2;  // the script cannot be read or has an error, or an option
                                    // or setting of the command line is wrong
// A stop signal ends a run with 128 + its number, as the editor does (stop_signal_status).

// Runs the script of options.batch_script over options.files (in the order given); one line
// per file on standard error unless options.batch_quiet (failures are always reported).
int run_batch(const StartupOptions& options);

} // namespace ko::startup
