// The terminal host's result list: a box over the text that shows a match list as it fills
// (the progress of a find in files on the message line meanwhile, Esc stopping it), from
// which an entry is chosen or the list saved once it is filled. It closes when an entry is
// chosen.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/screen.hpp"
#include "engine/search/cmd_match_list.hpp"
#include "frontend/term/match_list_view.hpp"
#include "frontend/term/screen_console.hpp"
#include "frontend/term/terminal_host.hpp"

namespace ko::term {

using namespace ko::engine;

namespace {

constexpr auto kFollowInterval = std::chrono::milliseconds(50);

struct BoxSize {
    int columns = 80;
    int rows = 25;
};

BoxSize box_size() {
    if (auto* console = dynamic_cast<ConsoleScreen*>(engine::engine().screen))
        return {console->columns(), console->rows()};
    return {};
}

// Entry rows on a page: the screen less the title, the help and the message line.
int page_rows() {
    return std::max(box_size().rows - 3, 1);
}

// Writes a run of a row: characters as characters, other bytes one a cell.
void write_run(std::string_view text, bool characters) {
    auto* console = dynamic_cast<ConsoleScreen*>(engine::engine().screen);
    if (characters && console)
        console->write_characters(text);
    else
        write_text(text, true);
}

void draw_view(MatchListView& view) {
    const BoxSize size = box_size();
    const std::vector<ViewRow> rows = match_list_rows(view, size.columns, page_rows());
    caret_hide();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ViewRow& row = rows[i];
        screen_goto(1, static_cast<int>(i) + 1);
        const bool frame = i == 0 || i + 1 == rows.size();
        if (frame) reverse_on();
        // Runs of equal marking, the hits in reverse video.
        std::size_t start = 0;
        while (start < row.text.size()) {
            std::size_t end = start;
            while (end < row.text.size() && row.hit[end] == row.hit[start])
                ++end;
            if (!frame && row.hit[start]) reverse_on();
            write_run(std::string_view(row.text).substr(start, end - start), row.characters);
            if (!frame && row.hit[start]) reverse_off();
            start = end;
        }
        if (frame) reverse_off();
    }
}

void run_command(int code) {
    CommandContext context;
    context.code = code;
    if (code == MATCH_CHOOSE) cmd_match_choose(context);
    if (code == MATCH_SAVE) cmd_match_save(context);
}

} // namespace

bool TerminalHost::show_match_list(const std::shared_ptr<MatchList>& /*list*/) {
    return true;
}

void TerminalHost::follow_match_list(const std::shared_ptr<MatchList>& list) {
    const auto interrupt = engine::engine().hooks.interrupt_requested;
    MatchListView view{list};
    // The entries are shown as they arrive, the running count in the title.
    std::size_t shown = SIZE_MAX;
    while (!list->finished()) {
        if (list->size() != shown) {
            shown = list->size();
            draw_view(view);
        }
        show_listing_progress(*list);
        if (auto* console = dynamic_cast<ConsoleScreen*>(engine::engine().screen)) console->flush();
        if (interrupt && interrupt()) list->request_stop();
        // The first entries are shown the moment they arrive, the later ones at a steady pace.
        if (shown == 0)
            list->wait_for_entries(0, kFollowInterval);
        else
            std::this_thread::sleep_for(kFollowInterval);
    }
    end_of_listing(*list);
    m_redraw = [&view] { draw_view(view); };
    while (true) {
        draw_view(view);
        const ViewAction action = match_list_key(view, next_key(), page_rows());
        if (action == ViewAction::unhandled) beep();
        if (action == ViewAction::save) {
            request_match_action(list, 0);
            run_command(MATCH_SAVE);
        }
        if (action == ViewAction::choose || action == ViewAction::close) {
            m_redraw = nullptr;
            repaint_all();
            if (action == ViewAction::choose) {
                request_match_action(list, view.selected);
                run_command(MATCH_CHOOSE);
            }
            return;
        }
    }
}

} // namespace ko::term
