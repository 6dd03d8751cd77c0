#pragma once
// Exclusive locks on the files several running editors share (the settings store, the
// registry). A writer waits for another one's lock only a while: an editor that hangs while
// holding it must not keep this one from ending; the file is then left as it was.

namespace ko::platform {

// How long a writer waits for another one's lock before it gives up.
constexpr int kFileLockWaitMs = 5000;

// Takes an exclusive flock on `fd`, trying every 10 ms for at most `wait_ms`. False when the
// lock stayed held that long or cannot be taken at all.
bool lock_exclusive(int fd, int wait_ms);

} // namespace ko::platform
