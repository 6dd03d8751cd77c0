#include "hex/replace_run.hpp"

#include <cerrno>
#include <string>

#include "hex/hex_pattern.hpp"

namespace ko::hex {

namespace {

// With occurrences close together a chunk holds many of them; the break check is then also
// asked after every so many, so that a long run of writes stops at once as well.
constexpr int kPollEveryOccurrences = 1024;

// Writes the replacements of `count` occurrences that follow each other from `at` on, as one
// write when it succeeds. After a failed write they are written one by one again, so that the
// run stops at the first occurrence that cannot be written and counts those before it; the
// count of those written is returned.
std::int64_t write_run(const PositionedWrite& write, std::int64_t at, std::int64_t count,
                       std::string_view replacement, std::string& repeated) {
    const auto length = static_cast<std::int64_t>(replacement.size());
    if (count > 1) {
        const auto bytes = static_cast<std::size_t>(count * length);
        while (repeated.size() < bytes)
            repeated += replacement;
        if (write(at, std::string_view(repeated).substr(0, bytes))) return count;
    }
    for (std::int64_t i = 0; i < count; ++i)
        if (!write(at + i * length, replacement)) return i;
    return count;
}

} // namespace

std::string replaced_message(std::int64_t replaced) {
    return "Pattern " + std::to_string(replaced) + " times replaced";
}

RunEnd run_end_of(ScanOutcome outcome) {
    switch (outcome) {
    case ScanOutcome::interrupted:
        return RunEnd::interrupted;
    case ScanOutcome::read_failed:
        return RunEnd::read_failed;
    case ScanOutcome::too_long:
        return RunEnd::too_long;
    case ScanOutcome::found:
    case ScanOutcome::not_found:
        break;
    }
    return RunEnd::not_found;
}

ReplaceResult run_replacements(const ByteSource& source, const PositionedWrite& write,
                               const ReplaceRequest& request, const ReplaceQuestion& ask,
                               const SearchPoll& poll) {
    ReplaceResult result;
    result.cursor = request.start;
    ByteScanner scanner(source, std::string(request.pattern), request.limit, request.chunk_bytes);
    const auto length = static_cast<std::int64_t>(request.pattern.size());
    std::int64_t from = request.start;
    std::string repeated; // the replacement over and over, for runs of occurrences
    for (;;) {
        const ScanResult hit = scanner.find(from, poll);
        if (hit.outcome != ScanOutcome::found) {
            result.end = run_end_of(hit.outcome);
            result.error = hit.error;
            result.message = hit.message;
            return result;
        }
        result.cursor = hit.offset;
        if (!ask && request.repeat) {
            // Nothing is asked: the occurrences that follow this one back to back in the bytes
            // read already are replaced with it (a file of one byte repeated has millions).
            const std::int64_t run = 1 + scanner.repeats_after(hit.offset);
            const std::int64_t before = result.found;
            errno = 0;
            const std::int64_t written =
                write_run(write, hit.offset, run, request.replacement, repeated);
            result.replaced += written;
            if (written < run) {
                result.found += written + 1;
                result.cursor = hit.offset + written * length;
                result.end = RunEnd::write_failed;
                result.error = errno != 0 ? errno : EIO;
                result.message = kWriteFailedMessage;
                return result;
            }
            result.found += run;
            from = hit.offset + run * length;
            result.cursor = from;
            if (poll && result.found / kPollEveryOccurrences != before / kPollEveryOccurrences &&
                !poll(from)) {
                result.end = RunEnd::interrupted;
                return result;
            }
            continue;
        }
        ++result.found;
        const ReplaceAnswer answer = ask ? ask(hit.offset) : ReplaceAnswer::yes;
        if (answer == ReplaceAnswer::yes || answer == ReplaceAnswer::yes_then_stop) {
            errno = 0;
            if (!write(hit.offset, request.replacement)) {
                result.end = RunEnd::write_failed;
                result.error = errno != 0 ? errno : EIO;
                result.message = kWriteFailedMessage;
                return result;
            }
            ++result.replaced;
        }
        if (!request.repeat || answer == ReplaceAnswer::yes_then_stop ||
            answer == ReplaceAnswer::escape) {
            result.end = RunEnd::stopped;
            return result;
        }
        // Every later occurrence begins past this one, so each step makes progress and a
        // replacement that matches the pattern again is never replaced twice.
        from = hit.offset + length;
        result.cursor = from;
        if (poll && result.found % kPollEveryOccurrences == 0 && !poll(from)) {
            result.end = RunEnd::interrupted;
            return result;
        }
    }
}

} // namespace ko::hex
