#pragma once
// The longest fixed piece of an expression that every match must contain, so that a search
// through many lines can look for those bytes first and hand only the lines holding them to
// the matcher. The piece is found conservatively: whatever the analysis does not understand
// gives no piece (every line is a candidate), never a wrong one.

#include <string>
#include <string_view>

namespace ko::search {

// The piece for an expression in the extended syntax the matcher compiles; empty when there
// is none. It holds only printable ASCII bytes other than the space (21h–7Eh), so that it
// stands the same in a file's raw bytes and in its stored lines (tabs expanded, control
// bytes shown, character sets translated). With `ignore_case` letters match either case.
std::string required_literal(std::string_view expression);

} // namespace ko::search
