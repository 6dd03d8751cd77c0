#pragma once
// A run of replacements: find an occurrence, ask (or not), write the replacement straight to
// the file, go on past it. The writes go through a positioned-write callback; the run stops
// at the first write that fails and counts only what was written. When nothing is asked,
// occurrences that follow each other back to back are written with one write.

#include "hex/byte_scan.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ko::hex {

// Writes all of `bytes` at `offset`; false when the write failed or fell short.
using PositionedWrite = std::function<bool(std::int64_t offset, std::string_view bytes)>;

// The answers to "Replace by ... ?".
enum class ReplaceAnswer {
    yes,
    no,
    yes_then_stop, // "." replaces this occurrence and ends the run
    escape,        // no, and the run ends
};

// Asked at each occurrence (given by its file offset) before anything is written there.
using ReplaceQuestion = std::function<ReplaceAnswer(std::int64_t occurrence)>;

struct ReplaceRequest {
    std::string_view pattern;
    std::string_view replacement;      // as long as the pattern
    std::int64_t start = 0;            // the first offset an occurrence may begin at
    std::optional<std::int64_t> limit; // end of the searched range (see ByteScanner)
    bool repeat = false;               // go on after an occurrence ("*" or "?")
    std::size_t chunk_bytes = kScanChunkBytes;
};

enum class RunEnd {
    not_found,    // no further occurrence (the normal end of a repeated run)
    stopped,      // the run ended at an occurrence: no repetition, "." or Escape
    interrupted,  // the poll stopped the search
    read_failed,  // a read failed
    write_failed, // a replacement could not be written
    too_long,     // the pattern is longer than a hex search accepts
};

// How a run ended. read_failed, write_failed and too_long are failures: failed() with the
// errno (EIO when there is none; EMSGSIZE for too_long) and the message the hex editor shows.
struct [[nodiscard]] ReplaceResult : platform::Outcome {
    RunEnd end = RunEnd::not_found;
    std::int64_t found = 0;    // occurrences met (a file of any size)
    std::int64_t replaced = 0; // replacements written
    // File offset of the cursor afterwards: on the occurrence where the run stopped, just
    // past the last occurrence of a repeated run, or `start` when nothing was found.
    std::int64_t cursor = 0;
};

// How a run ends on a search outcome other than found.
RunEnd run_end_of(ScanOutcome outcome);

// The message after a run: "Pattern <count> times replaced", the count whole however large.
std::string replaced_message(std::int64_t replaced);

ReplaceResult run_replacements(const ByteSource& source, const PositionedWrite& write,
                               const ReplaceRequest& request, const ReplaceQuestion& ask,
                               const SearchPoll& poll);

} // namespace ko::hex
