#include "engine/typing/tab_layout.hpp"

#include <cstddef>

#include "platform/unicode_text.hpp"

namespace ko::engine {

namespace {

constexpr char kTab = '\t';
constexpr char kEscape = 27;

int spacing_of(const TabLayout& layout) {
    return layout.spacing < 1 ? 8 : layout.spacing;
}

bool at_stop(long long column, int spacing) {
    return column % spacing == 0;
}

// One piece of the rebuilt line: bytes that are text (blanks of a cut tab included), a tab,
// or a run of TAB bytes of new bytes laid out as the line holds them.
struct Token {
    enum Kind { Text, Tab, LaidRun } kind = Text;
    std::string_view bytes; // Text: the bytes; LaidRun: the run
    int piece = -1;         // Tab of a kept piece: its piece, else −1
    int old_end = 0;        // Tab of a piece: offset in the piece behind its old bytes
    int old_size = 0;       // Tab of a piece: its old bytes
};

// Splits a kept piece into tokens: each run of TAB bytes into its tabs, cut at the stops of
// the columns the piece was laid out at. The part of a tab that the piece's edge cuts off
// becomes blanks. A run that did not end at a stop was no tab: its bytes stay as they are.
void kept_tokens(const TabPiece& piece, int index, const TabLayout& layout,
                 std::vector<Token>& tokens) {
    const int spacing = spacing_of(layout);
    const std::string_view bytes = piece.bytes;
    std::size_t segment = 0; // first byte since the last run
    // Only the column within a tab's span matters: a piece may have begun left of column 0
    // (a pad of spaces put in front of it).
    long long segment_column = ((piece.column % spacing) + spacing) % spacing;
    std::size_t i = 0;   // first byte not yet in a token
    std::size_t pos = 0; // where the next run is looked for
    while (pos < bytes.size()) {
        const std::size_t run = bytes.find(kTab, pos);
        if (run == std::string_view::npos) break;
        std::size_t end = run;
        while (end < bytes.size() && bytes[end] == kTab)
            ++end;
        long long column = segment == 0 && piece.first_tab_column >= 0
                               ? piece.first_tab_column % spacing
                               : segment_column + text_columns(bytes.substr(segment, run - segment),
                                                               layout.escape_pairs, layout.utf8);
        const bool cut_front = run == 0 && piece.tab_before;
        const bool cut_back = end == bytes.size() && piece.tab_after;
        if (!cut_back && !at_stop(column + static_cast<long long>(end - run), spacing)) {
            // No tab: plain bytes, whatever moves around them.
            segment_column = column + static_cast<long long>(end - run);
            segment = end;
            pos = end;
            continue;
        }
        if (run > i) tokens.push_back({Token::Text, bytes.substr(i, run - i)});
        std::size_t from = run;
        bool whole_start = !cut_front || at_stop(column, spacing);
        while (from < end) {
            const auto to_stop = static_cast<std::size_t>(spacing - column % spacing);
            const std::size_t to = from + to_stop <= end ? from + to_stop : end;
            const bool whole_end = to - from == to_stop;
            if (whole_start && whole_end) {
                tokens.push_back({Token::Tab, bytes.substr(from, to - from), index,
                                  static_cast<int>(to), static_cast<int>(to - from)});
            } else {
                tokens.push_back({Token::Text, {}, -1, 0, static_cast<int>(to - from)});
            }
            column += static_cast<long long>(to - from);
            from = to;
            whole_start = true;
        }
        segment = end;
        segment_column = column;
        i = end;
        pos = end;
    }
    if (i < bytes.size()) tokens.push_back({Token::Text, bytes.substr(i)});
}

void new_tokens(const TabPiece& piece, int index, std::vector<Token>& tokens) {
    const std::string_view bytes = piece.bytes;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t run = bytes.find(kTab, i);
        if (run == std::string_view::npos) break;
        std::size_t end = run;
        while (end < bytes.size() && bytes[end] == kTab)
            ++end;
        if (run > i) tokens.push_back({Token::Text, bytes.substr(i, run - i)});
        if (piece.form == TabForm::Saved) {
            for (std::size_t k = run; k < end; ++k)
                tokens.push_back(
                    {Token::Tab, bytes.substr(k, 1), index, static_cast<int>(k + 1), 1});
        } else {
            tokens.push_back({Token::LaidRun, bytes.substr(run, end - run)});
        }
        i = end;
    }
    if (i < bytes.size()) tokens.push_back({Token::Text, bytes.substr(i)});
}

} // namespace

int text_columns(std::string_view bytes, bool escape_pairs, bool utf8) {
    if (utf8 && !platform::is_ascii(bytes)) return static_cast<int>(platform::display_width(bytes));
    if (!escape_pairs) return static_cast<int>(bytes.size());
    int columns = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == kEscape && i + 1 < bytes.size()) ++i;
        ++columns;
    }
    return columns;
}

std::string lay_out_tabs(const std::vector<TabPiece>& pieces, const TabLayout& layout,
                         std::vector<MovedTab>* moved) {
    const int spacing = spacing_of(layout);
    std::vector<Token> tokens;
    std::size_t total = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        total += pieces[p].bytes.size();
        if (pieces[p].kept)
            kept_tokens(pieces[p], static_cast<int>(p), layout, tokens);
        else
            new_tokens(pieces[p], static_cast<int>(p), tokens);
    }
    std::string line;
    line.reserve(total + static_cast<std::size_t>(spacing));
    std::size_t segment = 0; // first byte of `line` since the last run
    long long segment_column = 0;
    const auto column_here = [&] {
        return segment_column + text_columns(std::string_view(line).substr(segment),
                                             layout.escape_pairs, layout.utf8);
    };
    std::vector<MovedTab> changes;
    for (const Token& token : tokens) {
        if (token.kind == Token::Text) {
            if (token.bytes.data() != nullptr)
                line.append(token.bytes);
            else
                line.append(static_cast<std::size_t>(token.old_size), ' ');
            continue;
        }
        const long long column = column_here();
        std::size_t size = 0;
        std::size_t blanks = 0;
        if (token.kind == Token::Tab) {
            size = static_cast<std::size_t>(spacing - column % spacing);
            if (static_cast<int>(size) != token.old_size)
                changes.push_back(
                    {token.piece, token.old_end, static_cast<int>(size) - token.old_size});
        } else {
            // A run of new TAB bytes: the tabs up to the last stop it reaches, blanks behind.
            const auto n = static_cast<long long>(token.bytes.size());
            const long long last_stop = (column + n) / spacing * spacing;
            size = last_stop > column ? static_cast<std::size_t>(last_stop - column) : 0;
            blanks = static_cast<std::size_t>(n) - size;
        }
        line.append(size, kTab);
        line.append(blanks, ' ');
        segment = line.size();
        segment_column = column + static_cast<long long>(size + blanks);
    }
    if (moved) moved->assign(changes.rbegin(), changes.rend());
    return line;
}

std::vector<TabPiece> change_pieces(std::string_view old_line, int start, int tail,
                                    std::string_view middle, TabForm form,
                                    const TabLayout& layout) {
    const auto size = static_cast<int>(old_line.size());
    const auto tail_start = static_cast<std::size_t>(size - tail);
    const auto begin = static_cast<std::size_t>(start);
    std::vector<TabPiece> pieces;
    TabPiece head;
    head.bytes = old_line.substr(0, begin);
    head.kept = true;
    head.tab_after = begin > 0 && begin < old_line.size() && old_line[begin - 1] == kTab &&
                     old_line[begin] == kTab;
    pieces.push_back(head);
    TabPiece put;
    put.bytes = middle;
    put.form = form;
    pieces.push_back(put);
    TabPiece back;
    back.bytes = old_line.substr(tail_start);
    back.kept = true;
    back.tab_before = tail_start > begin && tail_start < old_line.size() &&
                      old_line[tail_start - 1] == kTab && old_line[tail_start] == kTab;
    back.column = text_columns(old_line.substr(0, tail_start), layout.escape_pairs, layout.utf8);
    const std::size_t first_tab = old_line.find(kTab, tail_start);
    if (first_tab != std::string_view::npos)
        back.first_tab_column =
            text_columns(old_line.substr(0, first_tab), layout.escape_pairs, layout.utf8);
    pieces.push_back(back);
    return pieces;
}

bool tabs_in_order(std::string_view line, const TabLayout& layout) {
    const int spacing = spacing_of(layout);
    std::size_t segment = 0;
    long long segment_column = 0;
    std::size_t i = line.find(kTab);
    while (i != std::string_view::npos) {
        std::size_t end = i;
        while (end < line.size() && line[end] == kTab)
            ++end;
        const long long column =
            segment_column +
            text_columns(line.substr(segment, i - segment), layout.escape_pairs, layout.utf8) +
            static_cast<long long>(end - i);
        if (!at_stop(column, spacing)) return false;
        segment = end;
        segment_column = column;
        i = line.find(kTab, end);
    }
    return true;
}

std::string saved_tabs(std::string_view line, const TabLayout& layout) {
    TabPiece whole;
    whole.bytes = line;
    whole.kept = true;
    std::vector<Token> tokens;
    kept_tokens(whole, 0, layout, tokens);
    std::string saved;
    saved.reserve(line.size());
    for (const Token& token : tokens) {
        if (token.kind == Token::Tab) {
            saved += kTab;
        } else if (token.bytes.data() != nullptr) {
            // TAB bytes that are no tab go out as blanks, as the writer gives them.
            for (const char c : token.bytes)
                saved += c == kTab ? ' ' : c;
        } else
            saved.append(static_cast<std::size_t>(token.old_size), ' ');
    }
    return saved;
}

} // namespace ko::engine
