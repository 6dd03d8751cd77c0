#pragma once
// Whether ignoring case can change what an expression matches. Folding costs the matcher a
// translation of every byte, and in a UTF-8 text a wide-character case mapping of every
// character: an expression such as "[0-9]+" is compiled without it.

#include <string_view>

namespace ko::search {

// False only when no match of `expression` (POSIX extended syntax) can depend on letter
// case: it names no letter (outside the operators "\w", "\W", "\s", "\S", "\b", "\B"), no
// byte from 80h up, no class or collating name, no bracket range that reaches into letters,
// and refers back to no group (a group's text is compared folded). True when in doubt.
bool case_can_matter(std::string_view expression);

} // namespace ko::search
