// Byte sequences of real terminals decoded through the shipped term.cod.
#include <gtest/gtest.h>

#include "key_test_support.hpp"
#include "keys/key_codes.hpp"
#include "keys/key_names.hpp"
#include "keys/window_byte_reader.hpp"

namespace ko::keys {
namespace {

using test::PipeInput;

// What read_key made of the bytes, key after key until the input ends: key names for key
// codes, "'c'" or the number for bytes, "-" for a dropped sequence.
std::vector<std::string> decode(const TerminalTable& table, const std::string& bytes) {
    // The reader gets its own KeyTables holding only the given terminal table, so no key files or
    // other tables take part in the decoding.
    KeyTables tables;
    tables.terminal = table;
    PipeInput input(bytes);
    KeyReader reader;
    reader.source = &input.source();
    reader.tables = &tables;
    std::vector<std::string> out;
    // The guard caps the loop at 64 reads, so a reader that stops taking bytes fails the test
    // instead of hanging; normally the loop ends when the pipe reports its end.
    for (int guard = 0; guard < 64 && !input.source().ended(); ++guard) {
        const KeyRead k = read_key(reader, false, false);
        // A nonzero code means the bytes matched a table entry; failing that, a nonzero byte is
        // one passed through as typed.
        if (k.code != 0) {
            out.push_back(key_display_name(k.code));
        } else if (k.byte != 0) {
            // Printable ASCII (32 to 126) is shown quoted and anything else as its decimal value,
            // so Esc gives "27" and a gives "'a'".
            out.push_back(k.byte >= 32 && k.byte < 127
                              ? std::string("'") + static_cast<char>(k.byte) + "'"
                              : std::to_string(k.byte));
        } else if (!input.source().ended()) {
            out.push_back("-");
        }
    }
    return out;
}

// The bytes are a C string, so no case can hold a zero byte; that case is tested on its own with
// an explicit length.
struct DecodeCase {
    const char* bytes;
    std::vector<std::string> keys;
};

// Loads the named section of the shipped term.cod and checks every case against it. An empty
// section fails at once rather than making each case fail separately.
void check_section(const std::string& name, const std::vector<DecodeCase>& cases) {
    const TerminalTable table =
        test::terminal_section(test::read_text(test::data_dir() + "/term.cod"), name);
    ASSERT_FALSE(table.entries.empty()) << name;
    for (const DecodeCase& c : cases) {
        std::string printable;
        // The failure message lists the input as decimal byte values, since most of them are
        // control bytes.
        for (const char ch : std::string(c.bytes))
            printable += std::to_string(static_cast<unsigned char>(ch)) + " ";
        EXPECT_EQ(decode(table, c.bytes), c.keys) << name << ": " << printable;
    }
}

// Shared by the xterm, xterm-256color, tmux-256color and screen sections. The last cases pin how a
// lone Esc, broken or unknown sequences, and a truncated SS3 start are handled.
const std::vector<DecodeCase> xterm_cases = {
    {"\x1B[A", {"KEY_UP"}},
    {"\x1BOA", {"KEY_UP"}},
    {"\x1B[B\x1B[C\x1B[D", {"KEY_DOWN", "KEY_RIGHT", "KEY_LEFT"}},
    {"\x1B[H", {"KEY_HOME"}},
    {"\x1BOF", {"KEY_END"}},
    {"\x1B[2~", {"KEY_IC"}},
    {"\x1B[3~", {"KEY_DC"}},
    {"\x1B[5~", {"KEY_PPAGE"}},
    {"\x1B[6~", {"KEY_NPAGE"}},
    {"\x1BOP", {"KEY_F1"}},
    {"\x1BOS", {"KEY_F4"}},
    {"\x1B[15~", {"KEY_F5"}},
    {"\x1B[21~", {"KEY_F10"}},
    {"\x1B[24~", {"KEY_F12"}},
    {"\x1B[1;2A", {"KEY_SUP"}},
    {"\x1B[1;5D", {"KEY_CLEFT"}},
    {"\x1B[1;6C", {"KEY_SCRIGHT"}},
    {"\x1B[1;5H", {"KEY_CHOME"}},
    {"\x1B[1;6F", {"KEY_SCEND"}},
    {"\x1B[3;2~", {"KEY_SDC"}},
    {"\x1B[3;5~", {"KEY_CDC"}},
    {"\x1B[2;2~", {"KEY_SIC"}},
    {"\x1B[6;5~", {"KEY_CNPAGE"}},
    {"\x1B[5;6~", {"KEY_SCPPAGE"}},
    {"\x1B[1;2P", {"KEY_F13"}},
    {"\x1B[24;2~", {"KEY_F24"}},
    {"\x1B[1;3P", {"KEY_ALT_F1"}},
    {"\x1B[Z", {"KEY_BTAB"}},
    {"\x7F", {"KEY_BACKSPACE"}},
    {"\x1B\x7F", {"KEY_ALT_BACKSPACE"}},
    {"\x1Bx", {"KEY_ALT_X"}},        // Alt+x gives KEY_ALT_X, as in the window front end
    {"\x1B", {"27"}},                // a lone Esc
    {"\x1B\x1B[A", {"-", "KEY_UP"}}, // an Esc inside a broken sequence begins the next key
    {"\x1B[1;7Aq", {"-", "'q'"}}, // an unknown CSI sequence is dropped whole, its tail is not typed
    {"\x1B[200~x", {"-", "'x'"}},
    {"\x1BO", {}}, // the start of an SS3 key and nothing more: nothing is typed
    {"ab\r\t\x08", {"'a'", "'b'", "13", "9", "8"}},
};

TEST(TerminalDecoding, Xterm) {
    check_section("xterm", xterm_cases);
}
TEST(TerminalDecoding, Xterm256Color) {
    check_section("xterm-256color", xterm_cases);
}
TEST(TerminalDecoding, Tmux) {
    // tmux and screen must decode all the xterm forms plus the numbered Home and End forms.
    std::vector<DecodeCase> cases = xterm_cases;
    cases.push_back(
        {"\x1B[1~\x1B[4~\x1B[7~\x1B[8~", {"KEY_HOME", "KEY_END", "KEY_HOME", "KEY_END"}});
    check_section("tmux-256color", cases);
    check_section("screen", cases);
}

// The Linux console has its own forms, such as ESC [[A for F1 and the numbered Home and End, and
// is checked with its own short list.
TEST(TerminalDecoding, LinuxConsole) {
    check_section("linux", {
                               {"\x1B[A\x1BOB", {"KEY_UP", "KEY_DOWN"}},
                               {"\x1B[1~\x1B[4~", {"KEY_HOME", "KEY_END"}},
                               {"\x1B[2~\x1B[3~\x1B[5~\x1B[6~",
                                {"KEY_IC", "KEY_DC", "KEY_PPAGE", "KEY_NPAGE"}},
                               {"\x1B[[A\x1B[[E", {"KEY_F1", "KEY_F5"}},
                               {"\x1B[17~\x1B[24~", {"KEY_F6", "KEY_F12"}},
                               {"\x1B[25~\x1B[34~", {"KEY_F13", "KEY_F20"}},
                               {"\x7F", {"KEY_BACKSPACE"}},
                               {"\x1Bq", {"KEY_ALT_Q"}},
                               {"\x1B", {"27"}},
                           });
}

// A zero byte from the input comes out as 255, because decode treats a byte of 0 as no byte at
// all; the following a still arrives as itself.
TEST(TerminalDecoding, ZeroByteArrivesAs255) {
    const TerminalTable table = test::terminal_section("t\nKEY_UP=1B5B41:\n", "t");
    EXPECT_EQ(decode(table, std::string("\0a", 2)), (std::vector<std::string>{"255", "'a'"}));
}

// With no entries nothing can match, so each byte of an escape sequence is delivered separately.
TEST(TerminalDecoding, EmptyTableDeliversEveryByteAsItself) {
    EXPECT_EQ(decode(TerminalTable{}, "\x1B[A"), (std::vector<std::string>{"27", "'['", "'A'"}));
}

// Window key events through the "ibm" section.
std::vector<std::string> decode_events(const TerminalTable& table,
                                       const std::vector<KeyEvent>& events) {
    // The same setup as decode, but the bytes come from window key events through a
    // WindowKeySource instead of a pipe.
    KeyTables tables;
    tables.terminal = table;
    WindowInput input;
    for (const KeyEvent& e : events)
        push_key_event(input, e);
    WindowKeySource source(input);
    KeyReader reader;
    reader.source = &source;
    reader.tables = &tables;
    std::vector<std::string> out;
    // Reads until the event queue is empty and no byte of an event is left pending; a pending_byte
    // of 0 or more means part of an event is still unread.
    while (!input.events.empty() || input.pending_byte >= 0) {
        const KeyRead k = read_key(reader, false, false);
        if (k.code != 0) {
            out.push_back(key_display_name(k.code));
        } else if (k.byte != 0) {
            // Unlike decode, bytes are always shown as decimal numbers, so a typed a appears as
            // "97".
            out.push_back(std::to_string(k.byte));
        } else {
            out.push_back("-");
        }
    }
    return out;
}

KeyEvent press(int key, unsigned modifiers, int text = -1) {
    KeyEvent e;
    // Records a failure when the host press yields no event, so every case below stands for a real
    // event.
    EXPECT_TRUE(key_event_from_host({key, modifiers, text}, e));
    return e;
}

// Each host press becomes a byte pair starting with 255 (or a plain byte), which the ibm section
// must turn back into one key name.
TEST(TerminalDecoding, WindowEventsThroughTheIbmSection) {
    const TerminalTable ibm =
        test::terminal_section(test::read_text(test::data_dir() + "/term.cod"), "ibm");
    namespace hk = host_key;
    const struct {
        KeyEvent event;
        const char* key;
    } cases[] = {
        {press(hk::up, 0), "KEY_UP"},
        {press(hk::up, host_shift), "KEY_SUP"},
        {press(hk::left, host_shift | host_ctrl), "KEY_SCLEFT"},
        {press(hk::page_down, host_ctrl), "KEY_CNPAGE"},
        {press(hk::del, host_ctrl), "KEY_CDC"},
        {press(hk::insert, host_shift), "KEY_SIC"},
        {press(hk::f1 + 2, 0), "KEY_F3"},
        {press(hk::f1, host_shift), "KEY_F13"},
        {press(hk::f1 + 11, host_shift), "KEY_F24"},
        {press(hk::backtab, host_shift), "KEY_BTAB"},
        {press(hk::backspace, host_alt), "KEY_ALT_BACKSPACE"},
        {press(hk::backspace, host_alt | host_shift), "KEY_ALT_SBACKSPACE"},
        {press('Q', host_alt), "KEY_ALT_Q"},
        {press(hk::escape, 0, 27), "27"},
        {press(hk::f1, host_ctrl), "-"}, // Ctrl+F1 has no key name: dropped whole, no "ÿ^"
        {press(0xFF, 0, 0xFF), "255"},   // a typed ÿ comes through although 255 begins every pair
    };
    // Each event is decoded on its own and must give exactly one result.
    for (const auto& c : cases)
        EXPECT_EQ(decode_events(ibm, {c.event}), std::vector<std::string>{c.key}) << c.key;
    // Without any sequence that begins with 255 an unclaimed pair is still dropped whole.
    const TerminalTable other = test::terminal_section("t\nKEY_UP=1B5B41:\n", "t");
    EXPECT_EQ(decode_events(other, {press(hk::f1, 0), press('A', 0, 'a')}),
              (std::vector<std::string>{"-", "97"}));
}

} // namespace
} // namespace ko::keys
