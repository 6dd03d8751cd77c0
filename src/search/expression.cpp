#include "search/expression.hpp"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <mutex>
#include <regex.h>

#include "platform/unicode_text.hpp"
#include "search/case_folding.hpp"

namespace ko::search {

struct CompiledExpression {
    re_pattern_buffer buffer{};
    std::array<unsigned char, 256> translate{};
    std::array<char, 256> fastmap{};
    std::array<regoff_t, kRegisterCount> starts{};
    std::array<regoff_t, kRegisterCount> ends{};
    bool ignore_case = false;
    bool utf8 = false; // compiled in the C.UTF-8 locale, for UTF-8 texts
    bool compiled = false;
    bool back_references = false;
    // No match can start without one of the fastmap's bytes: lines without one are passed
    // over without calling the library (set when the expression cannot match empty).
    bool first_bytes_known = false;
    // The bytes of a line a match may start with, drawn from the fastmap. The library keys
    // the fastmap by the byte as it compares it: through the translate table of an 8-bit
    // expression, case folded to upper case in a folded UTF-8 one.
    std::array<char, 256> first_bytes{};
    std::string text; // as compiled
    // A UTF-8 expression of ASCII bytes only, compiled again for bytes in the C locale: it
    // matches an all-ASCII piece exactly as the UTF-8 one does, without the library's
    // wide-character buffers.
    Expression ascii_twin;

    CompiledExpression() = default;
    CompiledExpression(const CompiledExpression&) = delete;
    CompiledExpression& operator=(const CompiledExpression&) = delete;
    ~CompiledExpression() {
        // regfree would free the tables it does not own.
        buffer.translate = nullptr;
        buffer.fastmap = nullptr;
        if (compiled) regfree(&buffer);
    }
};

void ExpressionDeleter::operator()(CompiledExpression* expression) const {
    delete expression;
}

namespace {

// The C locale (C.UTF-8 for a UTF-8 expression) for the calling thread while it lives; the
// program's locale comes back after.
class CLocaleScope {
  public:
    explicit CLocaleScope(bool utf8 = false) {
        const locale_t locale = utf8 ? m_utf8_locale : m_c_locale;
        if (locale != locale_t{}) m_previous = uselocale(locale);
    }
    ~CLocaleScope() {
        if (m_previous != locale_t{}) uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

    static bool utf8_available() { return m_utf8_locale != locale_t{}; }

  private:
    // Made once and kept for the program's life: they never change.
    static inline const locale_t m_c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    static inline const locale_t m_utf8_locale = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t{});
    locale_t m_previous{};
};

} // namespace

namespace {

// Fills the table of the bytes a match may start with. A folded UTF-8 expression sees a
// line through its characters' upper case: an ASCII letter counts in either case, and a byte
// from 80h up may belong to a character whose other case is any listed byte (the long s
// folds onto "S", the Kelvin sign onto "k"), so it always counts.
void set_first_bytes(CompiledExpression& e, bool fold) {
    for (int i = 0; i < 256; ++i) {
        const auto byte = static_cast<std::size_t>(i);
        if (e.buffer.translate) {
            e.first_bytes[byte] = e.fastmap[e.buffer.translate[byte]];
        } else if (fold && e.utf8) {
            const int upper = i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i;
            const int lower = i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i;
            e.first_bytes[byte] = static_cast<char>(
                i >= 0x80 || e.fastmap[static_cast<std::size_t>(upper)] != 0 ||
                e.fastmap[static_cast<std::size_t>(lower)] != 0 || e.fastmap[byte] != 0);
        } else {
            e.first_bytes[byte] = e.fastmap[byte];
        }
    }
}

// The library's compilation: `fold` folds letter case (ignore case, where it can matter).
Expression compile_for(std::string_view text, bool ignore_case, bool fold, std::string& error,
                       bool utf8) {
    Expression expression(new CompiledExpression);
    CompiledExpression& e = *expression;
    e.ignore_case = ignore_case;
    e.utf8 = utf8;
    for (int i = 0; i < 256; ++i) {
        e.translate[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(fold && i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
    }
    // A translate table works on bytes: a UTF-8 expression folds characters with the
    // library's RE_ICASE instead.
    e.buffer.translate = fold && !utf8 ? e.translate.data() : nullptr;
    e.buffer.fastmap = e.fastmap.data();
    const CLocaleScope locale(utf8);
    const char* message = nullptr;
    {
        // The syntax is a process-wide setting of the library, read while compiling: the
        // workers of find in files compile copies at the same time, so one compiles at a time.
        static std::mutex compiling;
        const std::lock_guard<std::mutex> lock(compiling);
        re_syntax_options = RE_SYNTAX_POSIX_EXTENDED | (fold && utf8 ? RE_ICASE : 0);
        message = re_compile_pattern(text.data(), text.size(), &e.buffer);
    }
    if (message) {
        error = message;
        e.buffer.translate = nullptr;
        e.buffer.fastmap = nullptr;
        regfree(&e.buffer);
        return nullptr;
    }
    e.compiled = true;
    e.text = text;
    // Lines hold no line ends: a line feed inside one is an ordinary byte.
    e.buffer.newline_anchor = 0;
    e.buffer.regs_allocated = REGS_FIXED;
    // The library would build the fastmap on the first search; built here, it also tells
    // which lines cannot hold a match.
    e.first_bytes_known =
        re_compile_fastmap(&e.buffer) == 0 && e.buffer.fastmap_accurate && !e.buffer.can_be_null;
    if (e.first_bytes_known) set_first_bytes(e, fold);
    // A fastmap of every byte tells nothing, and it comes from a "." the library met before
    // it could see whether the expression may match empty ("a.?" may): no piece is passed
    // over, the empty ones included.
    if (std::all_of(e.first_bytes.begin(), e.first_bytes.end(), [](char c) { return c != 0; }))
        e.first_bytes_known = false;
    return expression;
}

// Whether `piece` holds a byte a match can start with.
bool holds_first_byte(const CompiledExpression& e, std::string_view piece) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t size = piece.size();
    const char* first = e.first_bytes.data();
    std::size_t i = 0;
    // Four table loads a branch: the scan runs over the rest of every line behind a hit.
    for (; i + 4 <= size; i += 4) {
        if (first[bytes[i]] | first[bytes[i + 1]] | first[bytes[i + 2]] | first[bytes[i + 3]])
            return true;
    }
    for (; i < size; ++i)
        if (first[bytes[i]]) return true;
    return false;
}

} // namespace

CompiledSearch compile_expression(std::string_view text, bool ignore_case, bool utf8) {
    CompiledSearch compiled;
    if (utf8 && !CLocaleScope::utf8_available()) {
        compiled.error = ENOENT;
        compiled.message = "The C.UTF-8 locale is missing";
        return compiled;
    }
    const bool fold = ignore_case && case_can_matter(text);
    std::string error;
    Expression expression = compile_for(text, ignore_case, fold, error, utf8);
    if (!expression) {
        compiled.error = EINVAL;
        compiled.message = error;
        return compiled;
    }
    CompiledExpression& e = *expression;
    if (utf8 && platform::is_ascii(text)) {
        std::string unused;
        e.ascii_twin = compile_for(text, ignore_case, fold, unused, false);
    }
    // Outside a bracket expression, "\" and a digit from 1 refers back to a group.
    bool inside = false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (inside) {
            if (text[i] == ']') inside = false;
        } else if (text[i] == '[') {
            inside = true;
            if (i + 1 < text.size() && text[i + 1] == '^') ++i;
            if (i + 1 < text.size() && text[i + 1] == ']') ++i;
        } else if (text[i] == '\\') {
            if (text[i + 1] >= '1' && text[i + 1] <= '9') e.back_references = true;
            ++i;
        }
    }
    compiled.expression = std::move(expression);
    return compiled;
}

const std::string& expression_text(const CompiledExpression& expression) {
    return expression.text;
}

bool compiled_ignoring_case(const CompiledExpression& expression) {
    return expression.ignore_case;
}

bool compiled_for_utf8(const CompiledExpression& expression) {
    return expression.utf8;
}

bool uses_back_references(const CompiledExpression& expression) {
    return expression.back_references;
}

Expression copy_expression(const CompiledExpression& expression) {
    return compile_expression(expression.text, expression.ignore_case, expression.utf8).expression;
}

namespace {

bool match_piece(CompiledExpression& expression, std::string_view line, std::size_t start,
                 std::size_t end, bool at_line_start, bool filtered, Match& match) {
    match.start.fill(-1);
    match.end.fill(-1);
    end = std::min(end, line.size());
    if (start > end) return false;
    // The character before the piece comes along as context, so that "^" cannot match at the
    // piece's start and word edges see it; at the line's first byte there is none.
    std::size_t origin = at_line_start || start == 0 ? start : start - 1;
    if (expression.utf8) {
        while (origin > 0 && origin + 3 >= start &&
               (static_cast<unsigned char>(line[origin]) & 0xC0) == 0x80)
            --origin;
    }
    const auto size = static_cast<regoff_t>(end - origin);
    const auto from = static_cast<regoff_t>(start - origin);
    const std::string_view piece = line.substr(origin, end - origin);
    // The twin matches what the expression matches: the expression's first bytes tell for both.
    if (filtered && expression.first_bytes_known &&
        !holds_first_byte(expression, piece.substr(start - origin)))
        return false;
    CompiledExpression& e =
        expression.ascii_twin && platform::is_ascii(piece) ? *expression.ascii_twin : expression;
    e.buffer.not_bol = at_line_start ? 0 : 1;
    re_registers registers{};
    registers.num_regs = kRegisterCount;
    registers.start = e.starts.data();
    registers.end = e.ends.data();
    regoff_t found = -1;
    {
        const CLocaleScope locale(e.utf8);
        found = re_search(&e.buffer, line.data() + origin, size, from, size - from, &registers);
    }
    if (found < 0) return false;
    // The library sets the registers behind the expression's groups to −1 itself.
    const std::size_t used = std::min<std::size_t>(e.buffer.re_nsub + 1, kRegisterCount);
    for (std::size_t i = 0; i < used; ++i) {
        if (e.starts[i] < 0 || e.ends[i] < 0) continue;
        match.start[i] = static_cast<long>(origin) + e.starts[i];
        match.end[i] = static_cast<long>(origin) + e.ends[i];
    }
    return true;
}

} // namespace

bool match_in_line(CompiledExpression& expression, std::string_view line, std::size_t start,
                   std::size_t end, bool at_line_start, Match& match) {
    return match_piece(expression, line, start, end, at_line_start, true, match);
}

bool match_in_line_unfiltered(CompiledExpression& expression, std::string_view line,
                              std::size_t start, std::size_t end, bool at_line_start,
                              Match& match) {
    return match_piece(expression, line, start, end, at_line_start, false, match);
}

std::string expand_replacement(std::string_view replacement, std::string_view line,
                               const Match& match) {
    std::string text;
    expand_replacement(replacement, line, match, text);
    return text;
}

void expand_replacement(std::string_view replacement, std::string_view line, const Match& match,
                        std::string& text) {
    text.clear();
    text.reserve(replacement.size());
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        const char next = i + 1 < replacement.size() ? replacement[i + 1] : '\0';
        if (c == '\\' && next == '\\') {
            text.push_back('\\');
            ++i;
        } else if (c == '\\' && next >= '0' && next <= '9') {
            const auto r = static_cast<std::size_t>(next - '0');
            if (match.start[r] >= 0 && match.end[r] >= match.start[r]) {
                text.append(line.substr(static_cast<std::size_t>(match.start[r]),
                                        static_cast<std::size_t>(match.end[r] - match.start[r])));
            }
            ++i;
        } else {
            text.push_back(c);
        }
    }
}

} // namespace ko::search
