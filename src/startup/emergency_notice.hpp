#pragma once
// At start-up, the emergency copies an earlier run left: a run that ended on a hang-up
// reported them only to a terminal that was gone.

#include <string>

namespace ko::startup {

// The message that lists the copies named by the emergency log that still exist; "" when
// there are none.
std::string earlier_emergency_copies_notice();

} // namespace ko::startup
