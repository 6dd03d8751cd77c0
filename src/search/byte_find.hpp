#pragma once
// Looking for a short string in a large block of bytes at memory speed: sixteen places at a
// time (thirty-two where the processor has AVX2) are tested for the string's first and last
// byte together, and only where both stand is the rest compared. Much faster than a byte-at-a-time
// look when the first byte is common (as letters of source text are), and it folds letters without
// a second pass.

#include <cstddef>
#include <string_view>

namespace ko::search {

// The offset of the first place at or after `from` where `text` holds `needle`, letters a–z
// equal to A–Z when `ignore_case`; npos when there is none. An empty needle stands at `from`.
std::size_t find_bytes(std::string_view text, std::size_t from, std::string_view needle,
                       bool ignore_case);

} // namespace ko::search
