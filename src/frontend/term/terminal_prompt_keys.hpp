#pragma once
// The keys of a prompt on the message line: the terminal matcher's key codes become the line
// editor's keys, and pasted text is typed into the field.
#include "frontend/term/terminal_host.hpp"
#include "frontend/term/terminal_input.hpp"
#include "keys/key_reader.hpp"

namespace ko::term {

PromptKey prompt_key(keys::KeyReader& reader, TerminalInput& input);

} // namespace ko::term
