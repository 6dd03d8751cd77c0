#pragma once
// Helpers of the syntax tests: the folder of the built queries, and a text's colours by byte.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/syntax_tree.hpp"

namespace ko::syntax::testing {

// The highlight queries of the build tree (bin/syntax).
inline std::string query_dir() {
    const char* bin = std::getenv("KO_BIN_DIR");
    return std::string(bin ? bin : ".") + "/syntax";
}

// The kind of every byte of [0, size) after `spans`.
inline std::vector<Highlight> kinds_by_byte(const std::vector<Span>& spans, std::size_t size) {
    std::vector<Highlight> kinds(size, Highlight::plain);
    for (const Span& span : spans) {
        for (std::uint32_t i = span.start; i < span.end && i < size; ++i)
            kinds[i] = span.kind;
    }
    return kinds;
}

} // namespace ko::syntax::testing
