#pragma once
// How everything that can fail reports: an errno-like code, 0 when it worked, and the text the
// user is shown. Results that carry data of their own (what a read loaded, where a save put
// the cursor) keep it beside these two fields by deriving from Outcome, so that every caller
// asks a failure the same way: `failed()`, then `message`. Outcome and every result type are
// [[nodiscard]]: a result left unread is a warning (an error in CI); where ignoring one is
// right, the call is cast to void with the reason beside it.

#include <string>

namespace ko::platform {

struct [[nodiscard]] Outcome {
    int error = 0;       // 0, an errno, or a code the reporting layer documents
    std::string message; // for the message line; empty when there is nothing to say

    bool failed() const { return error != 0; }
};

// A failure with its code and message.
inline Outcome failure(int error, std::string message) {
    return Outcome{error, std::move(message)};
}

} // namespace ko::platform
