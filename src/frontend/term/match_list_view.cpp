#include "frontend/term/match_list_view.hpp"

#include <algorithm>

#include "platform/unicode_text.hpp"

namespace ko::term {

namespace {

constexpr const char* kHelp = "Up/Down: move  Enter: go to  S: save  Esc: close";

// A row `width` cells wide: the text cut or padded with blanks. `characters`: the text is
// taken as UTF-8 characters when it is valid UTF-8 (a list of UTF-8 texts, or a title that
// quotes one), cut only between whole characters.
ViewRow plain_row(std::string text, int width, bool characters = false) {
    ViewRow row;
    const auto cells = static_cast<std::size_t>(std::max(width, 1));
    row.characters = characters && !platform::is_ascii(text) && platform::is_valid_utf8(text);
    if (row.characters) {
        std::size_t end = 0;
        std::size_t used = 0;
        while (end < text.size()) {
            const std::size_t next = platform::next_cluster(text, end);
            const auto taken =
                static_cast<std::size_t>(std::max(platform::cluster_width(text, end, next), 1));
            if (used + taken > cells) break;
            used += taken;
            end = next;
        }
        text.resize(end);
        text.append(cells - used, ' ');
    } else {
        text.resize(cells, ' ');
    }
    row.text = std::move(text);
    row.hit.assign(row.text.size(), false);
    return row;
}

} // namespace

std::vector<ViewRow> match_list_rows(MatchListView& view, int width, int page) {
    std::vector<ViewRow> rows;
    const engine::MatchList& list = *view.list;
    const std::size_t count = list.size();
    rows.push_back(plain_row(list.running_title(), width, true));
    const auto rows_on_page = static_cast<std::size_t>(std::max(page, 1));
    if (view.selected >= count && count > 0) view.selected = count - 1;
    if (view.selected < view.first) view.first = view.selected;
    if (view.selected >= view.first + rows_on_page) view.first = view.selected - rows_on_page + 1;
    for (std::size_t i = view.first; i < view.first + rows_on_page; ++i) {
        if (i >= count) {
            rows.push_back(plain_row({}, width));
            continue;
        }
        std::vector<search::HitRange> hits;
        const std::string shown = list.shown_text(i, &hits);
        ViewRow row = plain_row((i == view.selected ? "> " : "  ") + shown, width, list.utf8());
        for (const search::HitRange& hit : hits) {
            for (int k = 0; k < hit.length; ++k) {
                const std::size_t at = static_cast<std::size_t>(hit.offset + k) + 2;
                if (at < row.hit.size()) row.hit[at] = true;
            }
        }
        // Control bytes of the line would act on the terminal.
        for (char& c : row.text) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        }
        rows.push_back(std::move(row));
    }
    // While the search runs the title row is the message line's (the progress): the count
    // of entries found so far stands at the bottom instead.
    rows.push_back(plain_row(list.finished()
                                 ? std::string(kHelp)
                                 : "Found so far: " + std::to_string(count) + "  Esc: stop",
                             width));
    return rows;
}

ViewAction match_list_key(MatchListView& view, const PromptKey& key, int page) {
    const std::size_t count = view.list->size();
    switch (key.kind) {
    case PromptKey::up:
        if (view.selected > 0) --view.selected;
        return ViewAction::none;
    case PromptKey::down:
        if (view.selected + 1 < count) ++view.selected;
        return ViewAction::none;
    case PromptKey::home:
        view.selected = 0;
        return ViewAction::none;
    case PromptKey::end:
        view.selected = count > 0 ? count - 1 : 0;
        return ViewAction::none;
    case PromptKey::tab:
        view.selected = std::min(view.selected + static_cast<std::size_t>(std::max(page, 1)),
                                 count > 0 ? count - 1 : 0);
        return ViewAction::none;
    case PromptKey::enter:
        return count > 0 ? ViewAction::choose : ViewAction::none;
    case PromptKey::escape:
    case PromptKey::ended:
        return ViewAction::close;
    case PromptKey::text:
        if (key.character == 's' || key.character == 'S') return ViewAction::save;
        return ViewAction::unhandled;
    default:
        return ViewAction::unhandled;
    }
}

} // namespace ko::term
