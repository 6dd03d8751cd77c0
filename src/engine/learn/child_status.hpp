#pragma once
// What the message line says of a command that ended badly: the user ran it from a key and
// saw its output go by, so a failure must not pass in silence.

#include <string>

#include "engine/screen/host.hpp"

namespace ko::engine {

// "\"make\" ended with status 2" for a command of `request` that ended with `status` other
// than 0 (the command's own text when it ran through the shell; a long one loses its middle
// to fit the message line); "" for status 0 and for the interactive shell, whose status is
// the last command's typed there.
std::string child_end_message(const ChildRequest& request, int status);

// The code of a child that ran and ended with a status other than 0.
constexpr int kChildEndedBadly = -1100;

// How a child of `request` that ran ended: failed() (kChildEndedBadly) with
// child_end_message when that has something to say.
platform::Outcome child_end(const ChildRequest& request, int status);

} // namespace ko::engine
