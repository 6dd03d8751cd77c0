#include "hex/replace_run.hpp"

#include <cerrno>
#include <string>

#include "hex/hex_pattern.hpp"

namespace ko::hex {

namespace {

// With occurrences close together a chunk holds many of them; the break check is then also
// asked after every so many, so that a long run of writes stops at once as well.
constexpr int kPollEveryOccurrences = 1024;

} // namespace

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
    for (;;) {
        const ScanResult hit = scanner.find(from, poll);
        if (hit.outcome != ScanOutcome::found) {
            result.end = run_end_of(hit.outcome);
            result.error = hit.error;
            result.message = hit.message;
            return result;
        }
        ++result.found;
        result.cursor = hit.offset;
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
