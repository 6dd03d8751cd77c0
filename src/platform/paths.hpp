#pragma once
// Names of files as paths: their directory and last part, their real name, where a chain of
// symbolic links leads.

#include <string>
#include <string_view>

namespace ko::platform {

// The directory part of `path`: "." when it has none, "/" for a name in the root.
std::string directory_of(std::string_view path);
// The last part of `path` (all of it when it has no "/").
std::string base_name_of(std::string_view path);
// The absolute name with links and "." / ".." resolved, or `path` itself when the file does
// not exist.
std::string real_path_or_self(const std::string& path);
// Where a chain of symbolic links starting at `path` leads; followed by hand, so that a link to
// a file not made yet leads to the name where the file belongs. A loop stops after a while.
std::string link_target(const std::string& path);

} // namespace ko::platform
