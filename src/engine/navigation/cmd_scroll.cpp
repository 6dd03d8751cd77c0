// View scrolling issued by the child window's scroll bars and the mouse wheel. Only the view
// moves; the child window keeps the cursor on its text line.

#include <algorithm>

#include "engine/core/command_codes.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/view.hpp"

namespace ko::engine {

void cmd_view_scroll(CommandContext& context) {
    EngineValues& v = engine().values;
    switch (context.code) {
    case VIEW_LINE_DOWN:
        // One line down only while another text line lies below the view: top 0, 25 rows and 26
        // lines gives top 1, and no further.
        if (v.top + v.rows + 1 <= v.line_count) ++v.top;
        break;
    case VIEW_LINE_UP:
        if (v.top > 0) --v.top;
        break;
    case VIEW_COL_LEFT:
        if (v.left > 0) --v.left;
        break;
    case VIEW_COL_RIGHT:
        ++v.left;
        break;
    case VIEW_WIDTH_LEFT:
        // A width step left stops at column 0 rather than going negative.
        v.left = std::max(v.left - text_columns(), 0);
        break;
    case VIEW_WIDTH_RIGHT: {
        v.left += text_columns();
        // The right edge is held where the longest line ends inside the view: longest 200 and 80
        // columns give a limit of 122. The cap applies only when this limit is not negative.
        const long long limit =
            static_cast<long long>(storage::longest_length(v.list)) - text_columns() + 2;
        if (limit >= 0 && limit < v.left) v.left = static_cast<int>(limit);
        break;
    }
    default:
        return;
    }
    repaint_list();
}

} // namespace ko::engine

#include "engine/core/execute_command.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"

namespace ko::engine {

// Runs a scroll command so that the cursor keeps its text line while the view moves under it.
void scroll_from_child(int code) {
    EngineValues& v = engine().values;
    caret_hide();
    const int old_top = v.top;
    execute_command(code, 0, nullptr, nullptr);
    if (code != FBEGIN && code != FEND) v.row -= v.top - old_top;
    screen_goto(caret_screen_column(), v.origin_row + v.row);
    show_message(nullptr);
    caret_show();
}

} // namespace ko::engine
