#pragma once
// The help pages: HTML files in one directory, named after their topics.

#include <string>
#include <string_view>

namespace ko::engine {

// The file name of a help topic: "" is the contents page ("index.htm", "hex.htm" for the hex
// editor), a name without an extension gets ".htm" (blanks are kept), anything after "#" is
// left out, and a name that would leave the help directory ("/", "..") gives "".
std::string help_page_name(std::string_view topic, bool hex);

} // namespace ko::engine
