#include "engine/hex/cmd_hex_compare.hpp"

#include "engine/core/command_codes.hpp"
#include "engine/hex/cmd_hex_session.hpp"
#include "hex/hex_compare.hpp"

namespace ko::engine {

void hex_cmd_compare(hex::HexEditor& hex, int) {
    hex::hex_compare_command(hex);
}

void hex_cmd_difference(hex::HexEditor& hex, int code) {
    hex::hex_goto_difference(hex, code == HEX_NEXT_DIFF);
}

void hex_cmd_realign(hex::HexEditor& hex, int) {
    hex::hex_realign(hex);
}

void add_compare_view(HexWindowCells& cells, const hex::HexView& second, int width, int shown) {
    const bool beside = width >= 2 * hex::kHexViewColumns + 1;
    for (std::size_t i = 0; i < second.lines.size(); ++i) {
        if (!beside) {
            cells.lines.push_back(
                window_cells(second.lines[i], std::size_t(cells.left), std::size_t(shown)));
            continue;
        }
        std::vector<Cell>& line = cells.lines[i];
        line.resize(std::size_t(hex::kHexViewColumns + 1));
        const std::vector<Cell> added =
            window_cells(second.lines[i], 0, std::size_t(hex::kHexViewColumns));
        line.insert(line.end(), added.begin(), added.end());
    }
}

} // namespace ko::engine
