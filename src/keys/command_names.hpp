#pragma once
// Command names of the .key files with their codes. The stored order is the search order:
// a .key line may abbreviate a name, and the first name in this order that begins with the
// abbreviation is taken (so "B" is BACKSPACE).
#include <iterator>
#include <string_view>

#include "engine/core/command_codes.hpp"

namespace ko::keys {

struct CommandNameRow {
    std::string_view name;
    int code;
};

namespace detail {
using E = ko::engine::Command;
}

inline constexpr CommandNameRow command_name_table[] = {
    // clang-format off
    {"NPAGE", detail::E::NPAGE}, {"PPAGE", detail::E::PPAGE}, {"DOWN", detail::E::DOWN}, {"UP", detail::E::UP}, {"RIGHT", detail::E::RIGHT},
    {"LEFT", detail::E::LEFT}, {"WLEFT", detail::E::WLEFT}, {"WRIGHT", detail::E::WRIGHT}, {"TAB", detail::E::TAB},
    {"CODE", detail::E::CODE}, {"LBEGIN", detail::E::LBEGIN}, {"LEND", detail::E::LEND}, {"PBEGIN", detail::E::PBEGIN},
    {"PEND", detail::E::PEND}, {"FBEGIN", detail::E::FBEGIN}, {"FEND", detail::E::FEND}, {"INSREPL", detail::E::INSREPL},
    {"BACKSPACE", detail::E::BACKSPACE}, {"DELCHAR", detail::E::DELCHAR}, {"BTAB", detail::E::BTAB},
    {"DELLINE", detail::E::DELLINE}, {"ENTER", detail::E::ENTER}, {"ESC", detail::E::ESC}, {"FINDSTR", detail::E::FINDSTR},
    {"REPLSTR", detail::E::REPLSTR}, {"NEXTSTR", detail::E::NEXTSTR}, {"LISTOC", detail::E::LISTOC},
    {"TABCHAR", detail::E::TABCHAR}, {"EX_AND_SAVE", detail::E::EX_AND_SAVE}, {"HELP", detail::E::HELP},
    {"PRINT", detail::E::PRINT}, {"PRINT_P", detail::E::PRINT_P}, {"PRINT_S", detail::E::PRINT_S}, {"PRINT_F", detail::E::PRINT_F},
    {"PRINT_W", detail::E::PRINT_W}, {"FILE", detail::E::FILE}, {"FILE_W", detail::E::FILE_W}, {"FILE_A", detail::E::FILE_A},
    {"FILE_S", detail::E::FILE_S}, {"FILE_E", detail::E::FILE_E}, {"FILE_Q", detail::E::FILE_Q}, {"FILE_P", detail::E::FILE_P},
    {"FILE_N", detail::E::FILE_N}, {"FILE_R", detail::E::FILE_R}, {"FILE_D", detail::E::FILE_D}, {"FILE_F", detail::E::FILE_F},
    {"BLOCK", detail::E::BLOCK}, {"BLOCK_B", detail::E::BLOCK_B}, {"BLOCK_E", detail::E::BLOCK_E}, {"BLOCK_Y", detail::E::BLOCK_Y},
    {"BLOCK_C", detail::E::BLOCK_C}, {"BLOCK_M", detail::E::BLOCK_M}, {"BLOCK_S", detail::E::BLOCK_S},
    {"BLOCK_A", detail::E::BLOCK_A}, {"BLOCK_R", detail::E::BLOCK_R}, {"BLOCK_F", detail::E::BLOCK_F},
    {"BLOCK_P", detail::E::BLOCK_P}, {"BLOCK_O", detail::E::BLOCK_O}, {"BLOCK_I", detail::E::BLOCK_I},
    {"BLOCK_L", detail::E::BLOCK_L}, {"BLOCK_ALL", detail::E::BLOCK_ALL}, {"BLOCK_U", detail::E::BLOCK_U},
    {"BLOCK_W", detail::E::BLOCK_W}, {"BLOCK_T", detail::E::BLOCK_T}, {"BLOCK_H", detail::E::BLOCK_H},
    {"FORMAT", detail::E::FORMAT}, {"FORMAT_I", detail::E::FORMAT_I}, {"FORMAT_U", detail::E::FORMAT_U},
    {"FORMAT_T", detail::E::FORMAT_T}, {"FORMAT_C", detail::E::FORMAT_C}, {"FORMAT_D", detail::E::FORMAT_D},
    {"FORMAT_W", detail::E::FORMAT_W}, {"FORMAT_H", detail::E::FORMAT_H}, {"FORMAT_L", detail::E::FORMAT_L},
    {"FORMAT_F", detail::E::FORMAT_F}, {"FORMAT_CUR", detail::E::FORMAT_CUR}, {"MISC", detail::E::MISC},
    {"MISC_M", detail::E::MISC_M}, {"MISC_L", detail::E::MISC_L}, {"MISC_G", detail::E::MISC_G}, {"MISC_C", detail::E::MISC_C},
    {"MISC_P", detail::E::MISC_P}, {"MISC_N", detail::E::MISC_N}, {"MISC_B", detail::E::MISC_B}, {"MISC_U", detail::E::MISC_U},
    {"MISC_R", detail::E::MISC_R}, {"MISC_D", detail::E::MISC_D}, {"MISC_E", detail::E::MISC_E}, {"LEARN", detail::E::LEARN},
    {"LEARN_B", detail::E::LEARN_B}, {"LEARN_E", detail::E::LEARN_E}, {"LEARN_X", detail::E::LEARN_X},
    {"LEARN_W", detail::E::LEARN_W}, {"LEARN_R", detail::E::LEARN_R}, {"WINDOW", detail::E::WINDOW},
    {"WINDOW_W", detail::E::WINDOW_W}, {"WINDOW_R", detail::E::WINDOW_R}, {"WINDOW_M", detail::E::WINDOW_M},
    {"WINDOW_F", detail::E::WINDOW_F}, {"WINDOW_S", detail::E::WINDOW_S}, {"WINDOW_P", detail::E::WINDOW_P},
    {"WINDOW_N", detail::E::WINDOW_N}, {"WINDOW_C", detail::E::WINDOW_C}, {"WINDOW_T", detail::E::WINDOW_T},
    {"_WINDOW_L", detail::E::SWITCH_WINDOW_L}, {"_WINDOW_I", detail::E::SWITCH_WINDOW_I}, {"_WINDOW_G", detail::E::SWITCH_WINDOW_G},
    {"_WINDOW_E", detail::E::SWITCH_WINDOW_E}, {"SHELL", detail::E::SHELL}, {"MARK_SET", detail::E::MARK_SET},
    {"MARK_GO", detail::E::MARK_GO}, {"COPYCLIP", detail::E::COPYCLIP}, {"PASTECLIP", detail::E::PASTECLIP},
    {"CUTCLIP", detail::E::CUTCLIP}, {"SNPAGE", detail::E::SNPAGE}, {"SPPAGE", detail::E::SPPAGE}, {"SDOWN", detail::E::SDOWN},
    {"SUP", detail::E::SUP}, {"SRIGHT", detail::E::SRIGHT}, {"SLEFT", detail::E::SLEFT}, {"SLBEGIN", detail::E::SLBEGIN},
    {"SLEND", detail::E::SLEND}, {"SPBEGIN", detail::E::SPBEGIN}, {"SPEND", detail::E::SPEND}, {"SFBEGIN", detail::E::SFBEGIN},
    {"SFEND", detail::E::SFEND}, {"SWLEFT", detail::E::SWLEFT}, {"SWRIGHT", detail::E::SWRIGHT},
    {"QUIT_ALL", detail::E::QUIT_ALL}, {"SUSPEND", detail::E::SUSPEND},
    // Names added behind the original ones, so that no abbreviation changes its meaning.
    {"FORMAT_8", detail::E::FORMAT_8}, {"FILE_C", detail::E::FILE_C},
    // clang-format on
};
static_assert(std::size(command_name_table) == 132);
static_assert(command_name_table[0].code == 1 && command_name_table[28].name == "EX_AND_SAVE" &&
              command_name_table[29].code == 30 && command_name_table[127].code == 115);

// Code of the first command whose name begins with the given text, compared without regard
// to letter case; 0 for an empty text or when no name begins with it.
int command_code_by_prefix(std::string_view name);

// The name of a command code, or empty for the codes that have none (84, 85, 155, markers).
std::string_view command_name_of(int code);

} // namespace ko::keys
