/*
 * Colours the visible rows of a window by the language of its text, keeping one parse per item
 * list in the engine's shared SyntaxColours. mark_syntax asks colours_of for an up-to-date parse.
 * colours_of finds or makes the list's entry, chooses the language and loads its queries only
 * once, gathers the whole text, and reparses only when the text differs from the last parsed one.
 * The parser is told the single edit between the two texts. mark_syntax then fetches highlight
 * spans for the visible byte range, clips them to each line, maps them to faces and paints them
 * onto the row.
 */
#include "engine/screen/syntax_marks.hpp"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/window_rows.hpp"
#include "syntax/syntax_tree.hpp"

namespace ko::engine {

// One text's parse: the text as last parsed (its lines joined by LF) and where its lines
// begin.
struct ListColours {
    // Name of the text the entry was made for; a different name means the list now holds another
    // text.
    std::string name;
    const syntax::Language* language = nullptr;
    // Set on the first load attempt, even when that attempt fails, so loading is tried only once.
    bool loaded = false;
    bool too_large = false; // found larger than a text coloured: plain from then on
    // Null when the language's queries failed to load.
    std::unique_ptr<syntax::SyntaxTree> tree;
    std::string text;
    std::vector<std::uint32_t> line_starts;
};

struct SyntaxColours {
    // Keyed by the list's address; a freed list whose address is reused is told apart by its name.
    std::map<const storage::ItemList*, ListColours> lists;
    std::string query_dir; // where NAME.scm lie: beside the program, or in its data folder
};

namespace {

std::string program_dir() {
    char path[4096];
    // readlink adds no NUL, so exactly n bytes are taken; a path longer than 4095 bytes is cut.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string dir(path, static_cast<std::size_t>(n));
    // Keeps the trailing '/'. With no '/', rfind gives npos, and npos + 1 wraps to 0, which gives
    // an empty string.
    return dir.substr(0, dir.rfind('/') + 1);
}

std::string find_query_dir() {
    const std::string dir = program_dir();
    // The first candidate that holds a readable c.scm is chosen. When neither does, the folder
    // beside the program is returned anyway.
    for (const std::string& candidate : {dir + "syntax", dir + "../share/ko/syntax"})
        if (::access((candidate + "/c.scm").c_str(), R_OK) == 0) return candidate;
    return dir + "syntax";
}

// Several highlight kinds share one face. Kinds not listed get Face::text, which mark_syntax
// leaves unpainted.
Face face_of(syntax::Highlight kind) {
    using syntax::Highlight;
    switch (kind) {
    case Highlight::keyword:
        return Face::keyword;
    case Highlight::type:
        return Face::type;
    case Highlight::string:
    case Highlight::escape:
    case Highlight::literal:
        return Face::string;
    case Highlight::comment:
        return Face::comment;
    case Highlight::number:
        return Face::number;
    case Highlight::constant:
        return Face::constant;
    case Highlight::function:
        return Face::function;
    case Highlight::operator_:
        return Face::operator_;
    case Highlight::punctuation:
        return Face::punctuation;
    case Highlight::preprocessor:
        return Face::preprocessor;
    case Highlight::builtin_variable:
        return Face::builtin;
    case Highlight::tag:
        return Face::tag;
    case Highlight::attribute:
    case Highlight::property:
        return Face::attribute;
    case Highlight::heading:
    case Highlight::emphasis:
    case Highlight::strong:
        return Face::heading;
    case Highlight::link:
        return Face::link;
    default:
        return Face::text;
    }
}

// The whole text, its lines joined by LF; false when it is larger than a text coloured.
bool gather_text(const WindowRows& window, std::string& text, std::vector<std::uint32_t>& starts) {
    text.clear();
    starts.clear();
    std::string copy;
    // Example: the lines "ab" and "c" give the text "ab\nc\n" and the starts {0, 3}.
    for (int line = 1; line <= window.line_count; ++line) {
        starts.push_back(static_cast<std::uint32_t>(text.size()));
        const std::string_view bytes = window_line(window, line, copy);
        // The size is checked, including the LF, before appending, so the text never grows past
        // kLargestColouredText. On false, text and starts hold only part of the text.
        if (text.size() + bytes.size() + 1 > kLargestColouredText) return false;
        text.append(bytes);
        text += '\n';
    }
    return true;
}

// The one edit that turns `old_text` into `new_text`: what lies between their common start and
// their common end.
syntax::TextEdit edit_between(const std::string& old_text, const std::string& new_text) {
    std::size_t start = 0;
    const std::size_t shorter = std::min(old_text.size(), new_text.size());
    // Example: old "abcd" and new "abXd" give start 2 and tail 1, so "c" is removed and "X"
    // inserted at byte 2.
    while (start < shorter && old_text[start] == new_text[start])
        ++start;
    std::size_t tail = 0;
    // Tail is limited to shorter − start so the common end never overlaps the common start.
    // Example: "aa" to "aaa" gives start 2, tail 0, and inserts one "a".
    while (tail < shorter - start &&
           old_text[old_text.size() - 1 - tail] == new_text[new_text.size() - 1 - tail])
        ++tail;
    const std::string_view removed(old_text.data() + start, old_text.size() - tail - start);
    const std::string_view inserted(new_text.data() + start, new_text.size() - tail - start);
    // The edit's position as a point is found by walking the unchanged prefix.
    const syntax::TextPoint at = syntax::point_after({}, std::string_view(old_text.data(), start));
    return syntax::edit_of(static_cast<std::uint32_t>(start), at, removed, inserted);
}

// The text's parse brought up to date with what the window shows; null when the text is not
// coloured.
ListColours* colours_of(const WindowRows& window) {
    Engine& e = engine();
    // The shared state is made on first use, and the query folder is looked up only then.
    if (!e.syntax_colours) {
        e.syntax_colours = std::make_shared<SyntaxColours>();
        e.syntax_colours->query_dir = find_query_dir();
    }
    SyntaxColours& all = *e.syntax_colours;
    const std::string name = window.name ? *window.name : std::string();
    auto found = all.lists.find(window.list);
    if (found == all.lists.end() || found->second.name != name) {
        // A new text, or another one now in a list freed and made again.
        ListColours fresh;
        fresh.name = name;
        std::string copy;
        const std::string_view first = window_line(window, 1, copy);
        const std::string& forced = e.options.syntax_language;
        fresh.language = forced.empty() ? syntax::language_for_file(name, first.substr(0, 256))
                                        : syntax::find_language(forced);
        found = all.lists.insert_or_assign(window.list, std::move(fresh)).first;
    }
    ListColours& colours = found->second;
    // With no language the text stays plain. The entry is kept, so the lookup is repeated only
    // when the name changes.
    if (!colours.language) return nullptr;
    if (!colours.loaded) {
        colours.loaded = true;
        colours.tree = std::make_unique<syntax::SyntaxTree>();
        const platform::Outcome loaded = colours.tree->load(*colours.language, all.query_dir);
        if (loaded.failed()) {
            // Plain text, said once.
            show_message(loaded.message.c_str());
            colours.tree.reset();
        }
    }
    // too_large sticks: a text once found too large stays plain, even after it shrinks, until its
    // entry is made again.
    if (!colours.tree || colours.too_large) return nullptr;
    std::string text;
    std::vector<std::uint32_t> starts;
    if (!gather_text(window, text, starts)) {
        colours.too_large = true;
        return nullptr;
    }
    // Reparses only on the first parse or after a change. The tree is first told the edit so that
    // untouched parts can be reused.
    if (!colours.tree->parsed() || text != colours.text) {
        platform::Outcome parsed;
        if (colours.tree->parsed()) {
            colours.tree->edit(edit_between(colours.text, text));
            parsed = colours.tree->reparse(syntax::reader_of(text), text.size());
        } else {
            parsed = colours.tree->parse(syntax::reader_of(text), text.size());
        }
        // The new text and starts are stored before the failure check.
        colours.text = std::move(text);
        colours.line_starts = std::move(starts);
        if (parsed.failed()) return nullptr;
    }
    return &colours;
}

} // namespace

void mark_syntax(WindowRows& window) {
    // Does nothing when the option is off or the window has no rows or list.
    if (!engine().options.syntax_colours || !window.rows || !window.list) return;
    ListColours* colours = colours_of(window);
    if (!colours) return;
    const int rows = static_cast<int>(window.rows->size());
    const int first_line = window.top + 1;
    const int last_line = std::min(window.top + rows, window.line_count);
    if (last_line < first_line) return;
    const std::vector<std::uint32_t>& starts = colours->line_starts;
    const std::uint32_t from = starts[static_cast<std::size_t>(first_line - 1)];
    // The range ends at the start of the line after the last shown one, or at the end of the text.
    const std::uint32_t to = last_line < static_cast<int>(starts.size())
                                 ? starts[static_cast<std::size_t>(last_line)]
                                 : static_cast<std::uint32_t>(colours->text.size());
    const std::vector<syntax::Span> spans =
        colours->tree->spans(from, to, syntax::reader_of(colours->text));
    std::size_t next = 0;
    std::vector<FacedRange> ranges;
    for (int line = first_line; line <= last_line; ++line) {
        const std::uint32_t begin = starts[static_cast<std::size_t>(line - 1)];
        const std::uint32_t end = line < static_cast<int>(starts.size())
                                      ? starts[static_cast<std::size_t>(line)] - 1
                                      : static_cast<std::uint32_t>(colours->text.size());
        ranges.clear();
        // Spans ending at or before this line's start are skipped for good, because later lines
        // start further on.
        while (next < spans.size() && spans[next].end <= begin)
            ++next;
        for (std::size_t k = next; k < spans.size() && spans[k].start < end; ++k) {
            const Face face = face_of(spans[k].kind);
            if (face == Face::text) continue;
            // Clipped to the line and made relative to its start. Example: span 8 … 20 on line
            // bytes 10 … 15 gives the range 0 … 5.
            const std::uint32_t a = std::max(spans[k].start, begin);
            const std::uint32_t b = std::min(spans[k].end, end);
            if (a < b)
                ranges.push_back({static_cast<int>(a - begin), static_cast<int>(b - begin), face});
        }
        const std::string_view bytes(colours->text.data() + begin, end - begin);
        // The row index in the window is line − first_line.
        paint_ranges(window, line - first_line, bytes, ranges, true);
    }
}

void install_syntax_marks() {
    // From here on the engine's hook calls mark_syntax.
    engine().hooks.mark_syntax = mark_syntax;
}

bool colours_syntax() {
    return engine().options.syntax_colours != 0;
}

void cmd_toggle_syntax(CommandContext& /*context*/) {
    Options& o = engine().options;
    o.syntax_colours = o.syntax_colours ? 0 : 1;
    // Each record with a list is repainted with erase, so every shown text gains or loses its
    // colours.
    for (int i = 1; i <= kMaxWindows; ++i)
        if (engine().windows[i].list && engine().screen)
            engine().screen->request_repaint(engine().windows[i], true);
    show_message(o.syntax_colours ? "Syntax colours are on" : "Syntax colours are off");
    // The menu check mark is updated to match the new setting.
    if (Screen* s = engine().screen) s->update_check_marks();
}

} // namespace ko::engine
