// The find and replace commands: the dialog, the search run with its messages, and the
// replacement of each hit (recorded for undo as one step per run).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/pinned_positions.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/navigation/word_chars.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/view.hpp"
#include "engine/search/cmd_match_list.hpp"
#include "engine/search/cmd_search.hpp"
#include "engine/search/search_state.hpp"
#include "engine/search/search_text_form.hpp"
#include "engine/typing/line_edit.hpp"
#include "engine/typing/tab_layout.hpp"
#include "engine/undo/undo.hpp"
#include "platform/error_box.hpp"
#include "platform/unicode_text.hpp"
#include "search/escape_syntax.hpp"
#include "search/search_lines.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

constexpr int kHitShownFind = 180;   // characters of a hit shown after a find
constexpr int kHitShownReplace = 90; // characters of the hit and replacement in a question
constexpr std::size_t kMessageLimit = 80;
constexpr int kScrollMargin = 20; // a hit this close to an edge of the view is centred
// Replacements between two looks at the clock in a run without questions.
constexpr int kReplacementsPerCheck = 1024;

using Clock = std::chrono::steady_clock;

SearchState& state() {
    return search_state();
}
const Options& options() {
    return engine().options;
}

// What laying out the tabs of a line after a replacement changed.
struct ReplacedTabs {
    bool changed = false;        // bytes other than the replacement's changed
    long long put_grown = 0;     // bytes the replacement's own TABs grew by
    std::vector<MovedTab> moved; // tabs behind it that changed length, offsets in the line
                                 // with the replacement grown, from the end backwards
};

// Lays out the tabs of `text` after its `removed` bytes at `offset` became its `inserted`
// bytes there: a TAB of the replacement is one tab, each tab behind keeps ending at a stop.
// Nothing changes when the line would be pushed past the last column.
ReplacedTabs lay_out_replacement(std::string& text, std::size_t offset, std::string_view removed,
                                 std::size_t inserted, bool utf8) {
    ReplacedTabs result;
    if (text.find('\t') == std::string::npos && removed.find('\t') == std::string_view::npos)
        return result;
    const bool escapes = options().escape_display == 1;
    const TabLayout layout{tab_flow_spacing(), escapes, utf8};
    const std::string_view view(text);
    const std::size_t tail_start = offset + inserted;
    std::vector<TabPiece> pieces(3);
    pieces[0].bytes = view.substr(0, offset);
    pieces[0].kept = true;
    pieces[1].bytes = view.substr(offset, inserted);
    pieces[1].form = TabForm::Saved;
    pieces[2].bytes = view.substr(tail_start);
    pieces[2].kept = true;
    const bool tab_in_front =
        removed.empty() ? offset > 0 && text[offset - 1] == '\t' : removed.back() == '\t';
    pieces[2].tab_before = tab_in_front && tail_start < text.size() && text[tail_start] == '\t';
    pieces[2].column =
        text_columns(pieces[0].bytes, escapes, utf8) + text_columns(removed, escapes, utf8);
    // Where its first TAB stood in the line before, counted over the whole line: the bytes in
    // front of it may have joined a cluster of the removed ones.
    if (const std::size_t tab = pieces[2].bytes.find('\t'); tab != std::string_view::npos) {
        std::string before(pieces[0].bytes);
        before.append(removed).append(pieces[2].bytes.substr(0, tab));
        pieces[2].first_tab_column = text_columns(before, escapes, utf8);
    }
    std::vector<MovedTab> moved;
    std::string laid = lay_out_tabs(pieces, layout, &moved);
    if (laid == text) return result;
    const int last_column = options().last_column;
    if (last_column != 0 && laid.size() > text.size() &&
        text_columns(laid, escapes, utf8) > last_column) {
        return result;
    }
    for (const MovedTab& tab : moved)
        if (tab.piece == 1) result.put_grown += tab.grown;
    for (const MovedTab& tab : moved) {
        if (tab.piece != 2) continue;
        result.moved.push_back(
            {2,
             static_cast<int>(static_cast<long long>(tail_start) + result.put_grown) + tab.old_end,
             tab.grown});
    }
    result.changed = true;
    text = std::move(laid);
    return result;
}

bool has_option(char letter) {
    return state().replace_options.find(letter) != std::string::npos;
}

template <typename... Args> std::string format(const char* pattern, Args... args) {
    const int size = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

// Makes the typed texts ready for the current text with the ignore-case setting in force;
// shows why and gives false when they cannot be.
bool prepare_current_search() {
    return prepare_search_shown(utf8_text());
}

// At most `count` characters from the start of `text` (whole clusters in a UTF-8 text).
std::string_view first_characters(std::string_view text, int count) {
    if (!utf8_text()) return text.substr(0, static_cast<std::size_t>(count));
    std::size_t end = 0;
    for (int i = 0; i < count && end < text.size(); ++i)
        end = platform::next_cluster(text, end);
    return text.substr(0, end);
}

// How many bytes of `replacement` go in for the `length` bytes at `column` of `text`: all,
// or what fits up to the last column (counted in display columns over whole characters in a
// UTF-8 text); `cut` tells which.
long long fitting_bytes(std::string_view text, int column, int length, std::string_view replacement,
                        bool utf8, bool& cut) {
    const int last_column = options().last_column;
    const long long kept_around = static_cast<long long>(text.size()) - length;
    auto inserted = static_cast<long long>(replacement.size());
    if (!utf8) {
        cut = last_column != 0 && kept_around + inserted > last_column;
        if (cut) inserted = std::max(0LL, last_column - kept_around);
        return inserted;
    }
    cut = false;
    if (last_column == 0) return inserted;
    const auto offset = static_cast<std::size_t>(column - 1);
    std::string line;
    const auto width_with = [&](std::size_t bytes) {
        line.assign(text.substr(0, offset));
        line.append(replacement.substr(0, bytes));
        line.append(text.substr(offset + static_cast<std::size_t>(length)));
        return platform::display_width(line);
    };
    auto bytes = replacement.size();
    while (bytes > 0 && width_with(bytes) > static_cast<std::size_t>(last_column)) {
        bytes = platform::previous_cluster(replacement, bytes);
        cut = true;
    }
    return static_cast<long long>(bytes);
}

// A long run shows how far it got, and stops when the user asks.
class WorkWatch {
  public:
    explicit WorkWatch(std::string label) : m_label(std::move(label)) {}

    bool interrupted(int line) {
        const Clock::time_point now = Clock::now();
        if (now - m_start > std::chrono::milliseconds(500) &&
            now - m_shown > std::chrono::milliseconds(250)) {
            m_shown = now;
            show_messagef("%s line %d of %d", m_label.c_str(), line, engine().values.line_count);
        }
        const auto hook = engine().hooks.interrupt_requested;
        return hook && hook();
    }

  private:
    std::string m_label;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_shown{};
};

search::BlockLimits block_limits() {
    const EngineValues& v = engine().values;
    search::BlockLimits b;
    if (!block_marked(v.line_count)) return b;
    b.active = true;
    b.column_block = options().block_kind == 1;
    Position end = v.block_end;
    if (!b.column_block && end.column == 0) end = {end.line - 1, -1, 0};
    if (end.line > v.line_count) end = {v.line_count, -1, 0};
    b.begin_line = v.block_begin.line;
    b.begin_column = v.block_begin.column;
    b.end_line = end.line;
    b.end_column = end.column;
    return b;
}

// The block as the search of the current text takes it: in a UTF-8 text the inclusive end
// names a character by its first byte and takes all its bytes, and a column block is a
// rectangle of display columns.
search::BlockLimits search_block_limits() {
    search::BlockLimits b = block_limits();
    if (!b.active || !utf8_text()) return b;
    if (b.end_column > 0) b.end_column = next_char_column(b.end_line, b.end_column) - 1;
    if (b.column_block) {
        b.display_columns = true;
        b.begin_column = display_column(b.begin_line, b.begin_column);
        if (b.end_column != -1) b.end_column = display_column(b.end_line, b.end_column + 1) - 1;
    }
    return b;
}

// Where the next search of a run starts.
struct SearchStart {
    int line = 0;
    int column = 0;
    bool continuing = false;
    int skip_empty_at = 0;
};

// The view follows the hit: a hit near an edge of a view that is scrolled sideways or that
// a long line fills is brought to the middle; the cursor goes onto its first character.
void reveal_hit(int line, int column, int length) {
    EngineValues& v = engine().values;
    const int width = text_columns() - 1;
    // The view scrolls by display columns.
    const int shown = display_column(line, column);
    const int shown_end = display_column(line, column + length) - 1;
    const int line_length = display_column(line, static_cast<int>(line_view(line).size()) + 1) - 1;
    bool force = false;
    if (width > 0 && (v.left > 0 || line_length >= width) &&
        (shown <= v.left + kScrollMargin || shown_end >= v.left + width - kScrollMargin)) {
        int left = shown <= width / 2 ? 0 : shown - width / 2;
        if (shown_end > left + width) left = shown_end - width;
        force = left != v.left;
        v.left = std::max(left, 0);
        v.col = column - v.left;
    }
    show_position(line, column, force);
}

// The question or message describing a hit; at most `shown` characters of the hit and of
// the replacement.
std::string describe_hit(const search::SearchHit& hit, bool replace,
                         const std::string& replacement) {
    const std::string_view text = line_view(hit.line);
    const int shown = replace ? kHitShownReplace : kHitShownFind;
    const std::string_view found = first_characters(
        text.substr(static_cast<std::size_t>(hit.column - 1), static_cast<std::size_t>(hit.length)),
        shown);
    std::string description = replace ? "Replace\n\"" : "\"";
    description.append(found);
    description += replace ? "\"\n" : "\" ";
    description += format("on line %ld col %ld", static_cast<long>(hit.line),
                          static_cast<long>(display_column(hit.line, hit.column)));
    if (replace) {
        description += " by\n\"";
        description.append(first_characters(replacement, kHitShownReplace));
        description += "\"";
    }
    return description;
}

// Replaces `length` bytes at `column` of `line` by `replacement`, cut where the line would
// pass the last column. Returns the bytes inserted, or −1 when the line would grow beyond
// what a line may hold (the hit stays as it is).
int replace_in_line(int line, int column, int length, std::string_view replacement, bool group) {
    SearchState& s = state();
    std::string stored;
    if (options().escape_display == 1) {
        stored = search::escape_display_form(replacement);
        replacement = stored;
    }
    const auto old_length = static_cast<long long>(line_view(line).size());
    const long long kept_around = old_length - length;
    bool cut = false;
    long long inserted =
        fitting_bytes(line_view(line), column, length, replacement, utf8_text(), cut);
    const long long new_length = kept_around + inserted;
    if (!line_length_allowed(new_length)) return -1;
    if (cut) ++s.truncated;
    const int offset = column - 1;
    const auto behind = static_cast<std::size_t>(old_length - offset - length);
    // A TAB of the replacement is one tab, as in the replacement text.
    set_next_change_form(TabForm::Saved);
    record_line_change(line, offset, static_cast<int>(behind), group);
    char* data = line_room(line, new_length);
    std::memmove(data + offset + inserted, data + offset + length, behind);
    std::memcpy(data + offset, replacement.data(), static_cast<std::size_t>(inserted));
    set_line_length(line, static_cast<std::int32_t>(new_length));
    finish_line(line);
    inserted += new_bytes_grown();
    const auto grown = static_cast<int>(inserted - length);
    if (grown > 0) move_positions_chars(line, column + length, grown);
    if (grown < 0) move_positions_chars(line, column + static_cast<int>(inserted), grown);
    ++s.replaced;
    return static_cast<int>(inserted);
}

// Where a run stands after a hit: the cursor, where the next search starts, and the last hit
// length.
struct AfterHit {
    Position cursor;
    SearchStart start;
    int last_hit_length = 0;
    bool replaced = false; // the line changed
    bool stopped = false;  // the user stopped the run inside the line
};

// Buffers kept across the lines of one replace-all run.
struct LineRunBuffers {
    // Settings the run asks once: the text is UTF-8, TAB runs flow, and lines are trimmed or
    // their stray escapes dropped.
    bool utf8 = false;
    bool tab_runs_flow = false;
    bool tidies = false;
    std::vector<int> pinned; // the lines holding pinned positions when the run began
    bool marked = false;     // the text has been marked changed by the run
    std::string text;
    std::vector<LinePiece> pieces;
    std::string expanded; // an expression's replacement for one hit
    std::string stored;   // the same in its stored form
};

// The hits of a replace-all run inside one line, and what replaces each: the search text and
// its fixed replacement, or an expression and the replacement made from each match.
class LineHits {
  public:
    LineHits(search::LineSearch& finder, std::string_view replacement, bool expression,
             LineRunBuffers& buffers)
        : m_finder(finder), m_replacement(replacement), m_expression(expression),
          m_buffers(buffers) {}

    void first(const search::SearchHit& hit) {
        m_length = hit.length;
        m_current = &hit.match; // not copied: the hit outlives the line's replacements
    }
    int length() const { return m_length; }
    // The replacement of the hit last found in `text`.
    std::string_view replacement(std::string_view text) {
        if (!m_expression) return m_replacement;
        search::expand_replacement(m_replacement, text, *m_current, m_buffers.expanded);
        if (options().escape_display != 1) return m_buffers.expanded;
        m_buffers.stored = search::escape_display_form(m_buffers.expanded);
        return m_buffers.stored;
    }
    // The column of the next hit in `text` from `start` on; 0 when there is none.
    int next(std::string_view text, const SearchStart& start) {
        if (!m_expression) {
            // Ignoring case in a UTF-8 text, hits differ in length from the search text.
            long length = 0;
            const auto column = static_cast<int>(m_finder.next_hit(text, start.column, &length));
            m_length = static_cast<int>(length);
            return column;
        }
        const long column = m_finder.next_expression_hit(text, start.column, start.continuing,
                                                         start.skip_empty_at, m_match);
        m_current = &m_match;
        m_length = static_cast<int>(m_match.length());
        return static_cast<int>(column);
    }
    // Whether the user stopped the last search for a hit.
    bool stopped() const { return m_finder.stopped(); }

  private:
    search::LineSearch& m_finder;
    std::string_view m_replacement;
    const bool m_expression;
    LineRunBuffers& m_buffers;
    int m_length = 0;
    search::Match m_match;                    // the registers of the hits after the first
    const search::Match* m_current = nullptr; // those of the hit last found
};

// Replace all, forward: `hit` and every hit behind it in its line are replaced one after the
// other exactly as replace_in_line replaces each (cut at the last column, line ends trimmed,
// stray escapes dropped, marks moved), but on a copy of the line, which is then recorded for
// undo as pieces and written back once. Counts the further hits it meets. `stopped` is asked
// every so many hits: a stop keeps the replacements made so far.
AfterHit replace_through_line(const search::SearchHit& hit, LineHits& hits, bool group,
                              LineRunBuffers& buffers, const std::function<bool()>& stopped) {
    SearchState& s = state();
    const int line = hit.line;
    const std::string_view original = line_view(line);
    std::string& text = buffers.text;
    std::vector<LinePiece>& pieces = buffers.pieces;
    text.assign(original);
    pieces.clear();
    // The pieces describe the change as long as nothing but the replacements changed the line;
    // otherwise the whole line is recorded.
    bool exact = true;
    long long growth = 0; // bytes the replacements so far added to the line
    // The run rebuilt the pinned positions when it began; most lines hold none of them.
    const bool pinned_here = std::binary_search(buffers.pinned.begin(), buffers.pinned.end(), line);
    AfterHit after;
    int changed_column = 0;
    int column = hit.column;
    hits.first(hit);
    int since_check = 0;
    while (true) {
        const int length = hits.length();
        const std::string_view replacement = hits.replacement(text);
        const auto old_length = static_cast<long long>(text.size());
        const long long kept_around = old_length - length;
        bool cut = false;
        long long inserted = fitting_bytes(text, column, length, replacement, buffers.utf8, cut);
        if (line_length_allowed(kept_around + inserted)) {
            if (cut) ++s.truncated;
            const auto offset = static_cast<std::size_t>(column - 1);
            if (exact) {
                pieces.push_back(
                    {static_cast<std::int32_t>(offset), static_cast<std::int32_t>(inserted),
                     original.substr(
                         static_cast<std::size_t>(static_cast<long long>(offset) - growth),
                         static_cast<std::size_t>(length))});
            }
            const std::string removed = text.substr(offset, static_cast<std::size_t>(length));
            text.replace(offset, static_cast<std::size_t>(length), replacement.data(),
                         static_cast<std::size_t>(inserted));
            growth += inserted - length;
            const ReplacedTabs tabs =
                buffers.tab_runs_flow
                    ? lay_out_replacement(text, offset, removed, static_cast<std::size_t>(inserted),
                                          buffers.utf8)
                    : ReplacedTabs{};
            if (tabs.changed) exact = false;
            inserted += tabs.put_grown;
            growth += tabs.put_grown;
            const auto size = static_cast<std::int32_t>(text.size());
            const std::int32_t kept =
                buffers.tidies ? trim_line(text.data(), drop_stray_escapes(text.data(), size))
                               : size;
            if (kept != size) {
                exact = false;
                text.resize(static_cast<std::size_t>(kept));
            }
            const auto grown = static_cast<int>(inserted - length);
            if (pinned_here && grown > 0) move_positions_chars(line, column + length, grown);
            if (pinned_here && grown < 0)
                move_positions_chars(line, column + static_cast<int>(inserted), grown);
            for (const MovedTab& tab : tabs.moved) {
                if (pinned_here && tab.grown > 0)
                    move_positions_chars(line, tab.old_end + 1, tab.grown);
                if (pinned_here && tab.grown < 0)
                    move_positions_chars(line, tab.old_end + tab.grown + 1, tab.grown);
            }
            ++s.replaced;
            after.replaced = true;
            changed_column = column;
            const auto shift = static_cast<int>(inserted);
            after.cursor = {line, column + std::max(shift - 1, 0), 0};
            // In a UTF-8 text the cursor goes onto the start of that last character.
            if (buffers.utf8 && shift > 1)
                after.cursor.column = static_cast<int>(platform::cluster_start(
                                          text, static_cast<std::size_t>(column + shift - 2))) +
                                      1;
            after.last_hit_length = shift > 0 ? 1 : 0;
            after.start = {line, column + shift, shift == 0, column + shift};
        } else {
            after.cursor = {line, column, 0};
            after.last_hit_length = std::max(length, 1);
            after.start = {line, column + std::max(length, 1), false, column + length};
        }
        if (++since_check >= kReplacementsPerCheck) {
            since_check = 0;
            if (stopped()) {
                after.stopped = true;
                break;
            }
        }
        column = hits.next(text, after.start);
        if (column == 0) {
            after.stopped = hits.stopped();
            break;
        }
        ++s.hits;
    }
    if (!after.replaced) return after;
    if (!exact) {
        // A flowed TAB run or a trimmed end: one piece from the first byte that differs to the
        // last, which for a replacement in front of a TAB run is a few bytes, not the line.
        const std::size_t shorter = std::min(text.size(), original.size());
        std::size_t head = 0;
        while (head + 8 <= shorter &&
               std::memcmp(text.data() + head, original.data() + head, 8) == 0)
            head += 8;
        while (head < shorter && text[head] == original[head])
            ++head;
        std::size_t tail = 0;
        while (tail + 8 <= shorter - head &&
               std::memcmp(text.data() + text.size() - tail - 8,
                           original.data() + original.size() - tail - 8, 8) == 0)
            tail += 8;
        while (tail < shorter - head &&
               text[text.size() - 1 - tail] == original[original.size() - 1 - tail])
            ++tail;
        pieces.clear();
        pieces.push_back({static_cast<std::int32_t>(head),
                          static_cast<std::int32_t>(text.size() - head - tail),
                          original.substr(head, original.size() - head - tail)});
    }
    undo_record_pieces(line, cursor_line(), cursor_column(), group, pieces.data(), pieces.size());
    // A line that grows gets the room it needs and no more: the slack that typing wants would
    // cost a run over every line of a big text a fifth of its size.
    storage::ItemList* list = engine().values.list;
    char* data = storage::get_item(list, line);
    if (static_cast<std::int64_t>(text.size()) > storage::item_capacity(data))
        data = storage::resize_item(list, line, text.size());
    if (!text.empty()) std::memcpy(data, text.data(), text.size());
    storage::set_item_length(list, data, static_cast<std::int32_t>(text.size()));
    // The flags and the change count are the same for every line of the run: they are set by
    // its first line and counted when the run ends (CountWhenDone in run_search).
    if (!buffers.marked) {
        mark_changed(line, changed_column, line, after.cursor.column);
        buffers.marked = true;
    } else {
        engine().values.last_change = {line, changed_column, 0};
        undo_after(line, after.cursor.column);
    }
    return after;
}

std::string replaced_message() {
    const SearchState& s = state();
    std::string message =
        format("\"%-.27s\" %lld time(s) replaced by \"%-.27s\"",
               cut_at_character(s.search_text, 27).c_str(), static_cast<long long>(s.replaced),
               cut_at_character(s.replacement_text, 27).c_str());
    if (s.truncated > 0)
        message += format(" (%lld time(s) truncated !)", static_cast<long long>(s.truncated));
    return cut_at_character(message, kMessageLimit);
}

// The message behind the last hit of a run.
void show_run_end(bool replace, bool many) {
    const SearchState& s = state();
    if (!replace || !many || s.replaced == 0) {
        show_messagef("\"%-.67s\" not found", cut_at_character(s.search_text, 67).c_str());
    } else {
        show_message(replaced_message().c_str());
    }
}

// The search, and for a replace kind the replacements, from the cursor. `next`: NEXTSTR,
// which starts behind the last hit.
void run_search(bool next) {
    SearchState& s = state();
    Engine& e = engine();
    const bool expression = is_expression_kind(s.kind);
    if (s.search_text.empty() || (expression && !s.expression)) {
        stop_execution(false);
        return;
    }
    if (!prepare_current_search()) return;
    const bool replace = is_replace_kind(s.kind);
    if (replace && !options().edit_allowed) return;
    const int direction = options().find_direction < 0 ? -1 : 1;
    s.hits = s.replaced = s.truncated = 0;
    const std::string label =
        replace ? format("Replacing \"%-.80s\" by \"%-.80s\" ...",
                         cut_at_character(s.search_text, 80).c_str(),
                         cut_at_character(s.replacement_text, 80).c_str())
                : format("Searching \"%-.80s\" ...", cut_at_character(s.search_text, 80).c_str());
    show_message(label.c_str());
    WorkWatch watch(label);

    SearchStart start{cursor_line(), cursor_column(), false, 0};
    if (next) start.column += direction > 0 ? s.last_hit_length : -1;
    const bool in_block = replace && has_option('B') && block_marked(e.values.line_count);
    search::SearchRequest request;
    request.list = e.values.list;
    request.expression = expression ? s.expression.get() : nullptr;
    request.bytes = s.search_bytes;
    request.first_line = 1;
    request.last_line = e.values.line_count;
    if (in_block) {
        request.block = search_block_limits();
        request.first_line = request.block.begin_line;
        request.last_line = request.block.end_line;
    }
    request.direction = direction;
    request.ignore_case = options().ignore_case != 0;
    request.find_word = options().find_word != 0;
    request.keep_tabs = options().keep_tabs != 0;
    request.escape_display = options().escape_display == 1;
    request.word_table = &word_chars().table;
    request.utf8 = utf8_text();
    request.utf8_word_char = &is_utf8_word_char;
    request.tab_runs = tab_runs_flow();
    request.interrupted = [&watch](int line) { return watch.interrupted(line); };

    bool asked_before = false; // a question was asked: the view follows each hit
    bool all_this_run = false; // the answer All: the rest of this run goes without a question
    const auto has_run_option = [&all_this_run](char letter) {
        return (letter == '*' && all_this_run) || has_option(letter);
    };
    // Replace all forward of a string goes a line at a time.
    std::optional<search::LineSearch> line_finder;
    LineRunBuffers line_buffers;
    // The changes of the lines after the first are counted (for the backups) when the run
    // ends, however it ends.
    struct CountWhenDone {
        const LineRunBuffers& buffers;
        ~CountWhenDone() {
            if (buffers.marked) count_recorded_changes();
        }
    } count_when_done{line_buffers};
    std::string stored_replacement;
    std::optional<LineHits> line_hits;
    std::optional<search::SearchHit> found_ahead; // the next hit, found by the line walk
    search::SearchHit searched;                   // the next hit, found by search_lines
    bool first_change = true;
    int since_check = 0;
    Position cursor{cursor_line(), cursor_column(), 0};
    // The view settles on the cursor before the run's last message is shown.
    const auto settle = [&] {
        if (s.replaced == 0 && !asked_before) return;
        repaint_list();
        show_position(cursor.line, cursor.column, true);
    };
    // A run the user stopped keeps what it replaced.
    const auto end_stopped = [&] {
        settle();
        stop_execution(true);
        show_message(s.replaced > 0 ? replaced_message().c_str() : "Search interrupted");
        beep();
    };
    // Every so many replacements the run looks for a break; true when it has to stop.
    const auto stopped_by_break = [&](int line) {
        if (++since_check < kReplacementsPerCheck) return false;
        since_check = 0;
        if (!watch.interrupted(line)) return false;
        end_stopped();
        return true;
    };
    int run_line = 0; // the line a replacement inside one line has reached
    const auto stop_in_line = [&] { return watch.interrupted(run_line); };
    while (true) {
        // The block's end follows the replacements made on its last line.
        if (in_block && block_marked(e.values.line_count)) request.block = search_block_limits();
        request.line = start.line;
        request.column = start.column;
        // A start outside the block begins at the block's near end.
        if (direction > 0 && start.line < request.first_line) {
            request.line = request.first_line;
            request.column = 1;
        } else if (direction < 0 && start.line > request.last_line) {
            request.line = request.last_line;
            request.column = INT32_MAX;
        }
        request.continuing = start.continuing;
        request.skip_empty_at = start.skip_empty_at;
        // A hit the line walk found ahead is taken where it lies (a hit holds 60 registers); it
        // is dropped once the hit has been dealt with.
        if (!found_ahead) searched = search::search_lines(request);
        const search::SearchHit& hit = found_ahead ? *found_ahead : searched;
        if (hit.line == search::kSearchInterrupted) {
            end_stopped();
            break;
        }
        if (hit.line <= 0) {
            settle();
            stop_execution(false);
            show_run_end(replace, has_run_option('*') || has_run_option('?'));
            beep();
            break;
        }
        ++s.hits;
        if (!replace) {
            cancel_block();
            reveal_hit(hit.line, hit.column, hit.length);
            show_message(describe_hit(hit, false, {}).c_str());
            s.last_hit_length = std::max(hit.length, 1);
            return;
        }
        // Made only where it is needed: a run over every line makes none of its own.
        const auto replacement = [&] {
            return expression ? search::expand_replacement(s.replacement_expression,
                                                           line_view(hit.line), hit.match)
                              : s.replacement_bytes;
        };
        bool yes = has_run_option('*');
        if (!yes) {
            reveal_hit(hit.line, hit.column, hit.length);
            asked_before = true;
            bool all = false;
            const int answer = ask_yes_no(describe_hit(hit, true, replacement()), false, 0, &all);
            if (answer == kAnswerEscape) {
                settle();
                show_message(s.replaced > 0 ? replaced_message().c_str() : nullptr);
                break;
            }
            // All answers this run only: the form's option stays as the user set it.
            if (all) all_this_run = true;
            yes = answer == kAnswerYes;
        }
        // An expression that refers back to a group goes hit by hit, where its matches can be
        // given up.
        if (yes && has_run_option('*') && direction > 0 && !in_block &&
            !(expression && search::uses_back_references(*s.expression))) {
            if (!line_finder) {
                rebuild_pinned();
                line_buffers.pinned = pinned_lines();
                line_buffers.utf8 = utf8_text();
                line_buffers.tab_runs_flow = tab_runs_flow();
                line_buffers.tidies = trims_lines() || options().escape_display == 1;
                line_finder.emplace(request);
                // A long line's match can take minutes: Esc and a stop signal end it too.
                line_finder->set_stop(stop_in_line);
                if (expression) {
                    stored_replacement = s.replacement_expression;
                } else {
                    stored_replacement = options().escape_display == 1
                                             ? search::escape_display_form(replacement())
                                             : replacement();
                }
                line_hits.emplace(*line_finder, stored_replacement, expression, line_buffers);
            }
            const std::int64_t hits_before = s.hits;
            run_line = hit.line;
            const AfterHit after =
                replace_through_line(hit, *line_hits, !first_change, line_buffers, stop_in_line);
            if (after.replaced) first_change = false;
            cursor = after.cursor;
            s.last_hit_length = after.last_hit_length;
            start = after.start;
            if (after.stopped) {
                end_stopped();
                break;
            }
            since_check += static_cast<int>(s.hits - hits_before);
            if (stopped_by_break(hit.line)) break;
            // The rest of the line has been searched: the walk goes on from the next one.
            if (expression) {
                found_ahead = line_finder->next_expression_line_hit(
                    e.values.list, hit.line + 1, request.last_line, request.interrupted);
                // A long line is searched where its match can be given up.
                if (found_ahead->line > 0 && found_ahead->column == 0) {
                    start = {found_ahead->line, 1, false, 0};
                    found_ahead.reset();
                }
            } else {
                found_ahead = line_finder->next_line_hit(e.values.list, hit.line + 1,
                                                         request.last_line, request.interrupted);
            }
            continue;
        }
        int inserted = -1;
        const std::int64_t truncated_before = s.truncated;
        if (yes)
            inserted =
                replace_in_line(hit.line, hit.column, hit.length, replacement(), !first_change);
        if (inserted >= 0) {
            first_change = false;
            // Forward the cursor goes onto the replacement's last character; backward it
            // stays on the hit's column, and the next search starts left of it.
            const int cursor_column =
                direction > 0 ? char_start_column(hit.line, hit.column + std::max(inserted - 1, 0))
                              : hit.column;
            mark_changed(hit.line, hit.column, hit.line, cursor_column);
            cursor = {hit.line, cursor_column, 0};
            s.last_hit_length = direction > 0 && inserted > 0 ? 1 : 0;
            if (direction > 0) {
                start = {hit.line, hit.column + inserted, inserted == 0, hit.column + inserted};
            } else {
                start = {hit.line, hit.column - 1, false, 0};
            }
            if (!has_run_option('*')) {
                repaint_list();
                if (s.truncated > truncated_before) beep();
            }
        } else {
            cursor = {hit.line, hit.column, 0};
            s.last_hit_length = std::max(hit.length, 1);
            start = direction > 0 ? SearchStart{hit.line, hit.column + std::max(hit.length, 1),
                                                false, hit.column + hit.length}
                                  : SearchStart{hit.line, hit.column - 1, false, 0};
        }
        if (!has_run_option('*') && !has_run_option('?')) {
            // Replace one: this occurrence only.
            show_position(cursor.line, cursor.column, true);
            return;
        }
        const int hit_line = hit.line;
        found_ahead.reset();
        if (stopped_by_break(hit_line)) break;
    }
}

// FINDSTR and REPLSTR: the dialog, then the search.
void run_dialog_command(bool replace) {
    SearchState& s = state();
    Engine& e = engine();
    Options& o = e.options;
    s.kind =
        (replace ? kKindReplaceString : kKindFindString) + (is_expression_kind(s.kind) ? 2 : 0);
    FindDialogFields fields;
    fields.replace = replace;
    fields.window_open = e.values.list != nullptr;
    fields.block_marked = fields.window_open && block_marked(e.values.line_count);
    fields.search_text = s.search_text;
    fields.replacement_text = s.replacement_text;
    fields.regex = is_expression_kind(s.kind);
    fields.ignore_case = o.ignore_case != 0;
    fields.find_word = o.find_word != 0;
    fields.direction = o.find_direction < 0 ? -1 : 1;
    fields.scope = fields.window_open ? s.scope : 2;
    fields.replace_options = s.replace_options;
    fields.history = s.history;
    fields.file_types = s.file_types;
    fields.directories = s.directories;
    fields.subdirectories = s.subdirectories;
    while (true) {
        if (ask_find(fields) != kPromptConfirmed) {
            show_message(nullptr);
            return;
        }
        s.search_text = fields.search_text.substr(0, kFindTextLength);
        s.replacement_text = fields.replacement_text.substr(0, kFindTextLength);
        enter_history(s.history, s.search_text);
        if (replace) enter_history(s.history, s.replacement_text);
        fields.history = s.history;
        s.kind = (replace ? kKindReplaceString : kKindFindString) + (fields.regex ? 2 : 0);
        o.ignore_case = fields.ignore_case ? 1 : 0;
        o.find_word = fields.find_word ? 1 : 0;
        o.find_direction = static_cast<std::int8_t>(fields.direction < 0 ? -1 : 1);
        if (replace) {
            s.replace_options = normalised_replace_options(fields.replace_options);
        } else {
            s.scope = fields.scope;
            s.file_types = fields.file_types;
            s.directories = fields.directories;
            s.subdirectories = fields.subdirectories;
        }
        if (e.screen) e.screen->update_check_marks();
        s.expression.reset();
        s.form = -1;
        // An invalid expression brings the dialog back; the texts are made ready for the
        // text (or, finding in files, the files) they are used on.
        if (!fields.regex || s.search_text.empty()) break;
        const bool in_files = !replace && s.scope == 2;
        const bool utf8 = in_files ? files_form_utf8() : utf8_text();
        const SearchPreparation prepared = prepare_search(utf8, o.ignore_case != 0);
        if (prepared.problem != SearchProblem::invalid_expression) break;
        platform::show_error_box(prepared.message);
    }
    s.last_hit_length = 0;
    if (s.search_text.empty()) return;
    if (!replace && s.scope != 0) {
        list_matches();
        return;
    }
    if (!e.values.list) return;
    if (replace && has_option('B') && block_marked(e.values.line_count)) {
        const search::BlockLimits b = block_limits();
        if (o.find_direction > 0) {
            show_position(b.begin_line, b.begin_column, false);
        } else {
            const int end_column = b.end_column == -1
                                       ? static_cast<int>(line_view(b.end_line).size()) + 1
                                       : b.end_column;
            show_position(b.end_line, std::max(end_column, 1), false);
        }
    }
    run_search(false);
}

bool is_search_command(int code) {
    return code == FINDSTR || code == REPLSTR || code == NEXTSTR;
}

} // namespace

void cmd_findstr(CommandContext& /*context*/) {
    run_dialog_command(false);
}

void cmd_replstr(CommandContext& /*context*/) {
    run_dialog_command(true);
}

void cmd_nextstr(CommandContext& context) {
    if (!is_search_command(context.previous)) search_state().last_hit_length = 0;
    run_search(true);
}

} // namespace ko::engine
