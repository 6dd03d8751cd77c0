/*
 * Finds the longest printable run that every match of an extended expression must contain, by
 * recursive descent: alternatives split on "|", branches collect atoms with their quantifiers, and
 * atoms read bytes, escapes, bracket expressions or parenthesised groups. Each level returns a
 * PartInfo, and a group's PartInfo feeds into the branch that holds it. The parser shares one
 * cursor, m_pos, across all levels. Any form it cannot read makes parse() return nothing, so the
 * caller gets an empty piece.
 */
#include "search/required_literal.hpp"

#include <cctype>
#include <optional>
#include <vector>

namespace ko::search {

namespace {

// What a part of the expression (a branch, a group) tells about its matches.
struct PartInfo {
    // Kept or replaced only by a strictly longer run, so of two runs of equal length the first is
    // kept.
    std::string best;  // the longest piece every match holds
    bool exact = true; // every match is the one string `text`
    // Means something only while exact holds; it is then the concatenation of the branch's bytes
    // and exact groups.
    std::string text;
};

// Printable ASCII without the space, 21h to 7Eh.
bool allowed_in_piece(unsigned char byte) {
    return byte > 0x20 && byte < 0x7F;
}

class LiteralParser {
  public:
    explicit LiteralParser(std::string_view text) : m_text(text) {}

    // The whole expression; nothing when it holds a form the parser does not know.
    std::optional<PartInfo> parse() {
        std::optional<PartInfo> info = alternatives();
        // Stopping early, for example at an unmatched ")", leaves text unread, and the whole
        // expression then gives no piece.
        if (!info || m_pos != m_text.size()) return std::nullopt;
        return info;
    }

  private:
    enum class Kind { byte, other, group };
    struct Atom {
        Kind kind = Kind::other;
        unsigned char byte = 0;
        PartInfo group;
        bool optional = false; // it may match no times
        bool repeated = false; // it may match more than once
    };

    bool at_end() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    std::optional<PartInfo> alternatives() {
        std::optional<PartInfo> first = branch();
        if (!first) return std::nullopt;
        bool several = false;
        while (!at_end() && peek() == '|') {
            ++m_pos;
            // Later branches are parsed only to check their form; their pieces are dropped.
            if (!branch()) return std::nullopt;
            several = true;
        }
        // A match needs only one of the branches: none of their pieces is required.
        if (several) return PartInfo{{}, false, {}};
        return first;
    }

    std::optional<PartInfo> branch() {
        std::vector<Atom> atoms;
        // A ")" ends the branch and is left for the group in atom() to consume.
        while (!at_end() && peek() != '|' && peek() != ')') {
            std::optional<Atom> item = atom();
            if (!item) return std::nullopt;
            if (!quantifiers(*item)) return std::nullopt;
            atoms.push_back(std::move(*item));
        }
        return combine(atoms);
    }

    // The pieces of one branch: runs of required bytes in a row.
    static PartInfo combine(const std::vector<Atom>& atoms) {
        PartInfo info;
        std::string run;
        const auto flush = [&] {
            if (run.size() > info.best.size()) info.best = run;
            run.clear();
        };
        for (const Atom& a : atoms) {
            // An optional atom splits the runs: "abc?d" gives runs "ab" and "d", so best is "ab".
            if (a.optional) {
                flush();
                info.exact = false;
                continue;
            }
            if (a.kind == Kind::byte && allowed_in_piece(a.byte)) {
                run.push_back(static_cast<char>(a.byte));
                info.text.push_back(static_cast<char>(a.byte));
                // In "ab+c" the run "ab" is flushed and a new run starts with "b", giving "bc";
                // best stays "ab".
                if (a.repeated) {
                    // Its last copy stands right before what follows.
                    flush();
                    run.push_back(static_cast<char>(a.byte));
                    info.exact = false;
                }
                continue;
            }
            // An exact group's text joins the run: "x(ab)y" gives "xaby".
            if (a.kind == Kind::group && a.group.exact) {
                run += a.group.text;
                info.text += a.group.text;
                if (a.repeated) {
                    flush();
                    run = a.group.text;
                    info.exact = false;
                }
                continue;
            }
            // Dot, anchors, classes, escapes that are not literal and inexact groups break the
            // run; an inexact group can still supply its own best.
            flush();
            info.exact = false;
            if (a.kind == Kind::group && a.group.best.size() > info.best.size())
                info.best = a.group.best;
        }
        flush();
        if (info.exact) info.best = info.text;
        return info;
    }

    std::optional<Atom> atom() {
        Atom a;
        const auto c = static_cast<unsigned char>(peek());
        ++m_pos;
        switch (c) {
        case '(': {
            std::optional<PartInfo> inner = alternatives();
            if (!inner || at_end() || peek() != ')') return std::nullopt;
            ++m_pos;
            a.kind = Kind::group;
            a.group = std::move(*inner);
            return a;
        }
        case '[':
            if (!bracket()) return std::nullopt;
            return a;
        case '.':
        // These have kind other, so they break runs and make the branch inexact.
        case '^':
        case '$':
            return a;
        case '*':
        case '+':
        case '?':
        case '{':
            return std::nullopt; // a repetition of nothing
        case '\\': {
            if (at_end()) return std::nullopt;
            const auto e = static_cast<unsigned char>(peek());
            ++m_pos;
            // Letters and digits after "\" are classes, anchors or back references.
            if (std::isalnum(e) != 0 || e == '<' || e == '>' || e == '`' || e == '\'') return a;
            // Any other escaped byte stands for itself: "\." is a literal dot.
            a.kind = Kind::byte;
            a.byte = e;
            return a;
        }
        default:
            a.kind = Kind::byte;
            a.byte = c;
            return a;
        }
    }

    // Skips a bracket expression behind its "[".
    bool bracket() {
        // A "]" that comes first, after an optional "^", is a member, so it does not close the
        // expression.
        if (!at_end() && peek() == '^') ++m_pos;
        if (!at_end() && peek() == ']') ++m_pos;
        while (!at_end()) {
            const char c = peek();
            ++m_pos;
            if (c == ']') return true;
            if (c == '[' && !at_end() && (peek() == ':' || peek() == '.' || peek() == '=')) {
                const char kind = peek();
                ++m_pos;
                // Skips to the matching ":]", ".]" or "=]"; if there is none, the bracket is
                // unreadable.
                const std::size_t close = m_text.find(std::string{kind, ']'}, m_pos);
                if (close == std::string_view::npos) return false;
                m_pos = close + 2;
            }
        }
        return false;
    }

    bool number(long& value) {
        const std::size_t start = m_pos;
        value = 0;
        while (!at_end() && std::isdigit(static_cast<unsigned char>(peek())) != 0) {
            // Clamped at 100000, so a long digit string cannot overflow the value.
            value = std::min(value * 10 + (peek() - '0'), 100000L);
            ++m_pos;
        }
        return m_pos > start;
    }

    bool quantifiers(Atom& a) {
        while (!at_end()) {
            const char c = peek();
            if (c == '*' || c == '?') {
                a.optional = true;
                // "?" marks the atom only optional; "*" marks it optional and repeated.
                // Quantifiers in a row add to each other.
                a.repeated = a.repeated || c == '*';
            } else if (c == '+') {
                a.repeated = true;
            } else if (c == '{') {
                ++m_pos;
                long low = 0;
                long high = 0;
                // With no lower number, as in "{,3}", low stays 0 and the atom becomes optional.
                number(low);
                bool bounded = true;
                if (!at_end() && peek() == ',') {
                    ++m_pos;
                    // "{2,}" has no upper number, so it is unbounded and counts as repeated.
                    bounded = number(high);
                } else {
                    high = low;
                }
                if (at_end() || peek() != '}') return false;
                if (low == 0) a.optional = true;
                // "{1}" leaves the atom unchanged; "{2}" or "{1,3}" mark it repeated.
                if (!bounded || high > 1) a.repeated = true;
            } else {
                return true;
            }
            ++m_pos;
        }
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::string required_literal(std::string_view expression) {
    LiteralParser parser(expression);
    const std::optional<PartInfo> info = parser.parse();
    // An expression the parser cannot read gives an empty piece, so every line is a candidate.
    if (!info) return {};
    return info->best;
}

} // namespace ko::search
