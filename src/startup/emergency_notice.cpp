/*
 * Builds the start-up notice listing emergency-log copies that still exist.
 */
#include "startup/emergency_notice.hpp"

#include "files/emergency_log.hpp"

namespace ko::startup {

std::string earlier_emergency_copies_notice() {
    return files::emergency_copies_message(
        files::emergency_copies_present(files::emergency_log_path()));
}

} // namespace ko::startup
