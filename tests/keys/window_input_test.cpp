/*
 * Tests how window key presses become the byte stream the key reader sees. key_event_from_host
 * turns a host press into a KeyEvent, push_key_event queues it on a WindowInput, and a
 * WindowKeySource hands it out byte by byte through read_first and read_next. Keys without a
 * character come out as a pair beginning with 255, whose second byte depends on the key and on
 * Shift and Ctrl. The tests also cover mouse events and posted menu commands that stop reading,
 * the wait hook that fills an empty queue, and the interrupt check.
 */
#include "keys/window_byte_reader.hpp"

#include <gtest/gtest.h>

#include "key_test_support.hpp"
#include "keys/key_codes.hpp"

namespace ko::keys {
namespace {

namespace hk = host_key;
// Short modifier names keep the case table readable.
constexpr unsigned S = host_shift, C = host_ctrl, A = host_alt, KP = host_keypad;

// The raw bytes one key press gives, or "" when it gives no key event.
std::string bytes_of(const HostKeyPress& press, bool extension = true) {
    KeyEvent event;
    // A press that makes no event gives "", the same as an event that gives no bytes.
    if (!key_event_from_host(press, event)) return {};
    WindowInput input;
    input.extension_shifted_keys = extension;
    push_key_event(input, event);
    WindowKeySource source(input);
    std::string out;
    // The first byte comes from read_first, and read_next continues until something other than a
    // byte is returned, so every byte of the one event is collected.
    RawRead r = source.read_first(-1, false);
    while (r.kind == RawRead::byte) {
        out += static_cast<char>(r.value);
        r = source.read_next();
    }
    return out;
}

struct PressCase {
    HostKeyPress press;
    std::string bytes;
};

TEST(WindowInput, KeyPressesGiveThePcKeyboardBytes) {
    const PressCase cases[] = {
        // The grey cursor block: plain, Shift, Ctrl, Shift+Ctrl.
        {{hk::up, 0}, "\xFF\x48"},
        {{hk::up, S}, "\xFF\xA8"},
        {{hk::up, C}, "\xFF\x8D"},
        {{hk::up, S | C}, "\xFF\xED"},
        {{hk::down, 0}, "\xFF\x50"},
        {{hk::down, S}, "\xFF\xB0"},
        {{hk::down, C}, "\xFF\x91"},
        {{hk::down, S | C}, "\xFF\xF1"},
        {{hk::left, 0}, "\xFF\x4B"},
        {{hk::left, S}, "\xFF\xAB"},
        {{hk::left, C}, "\xFF\x73"},
        {{hk::left, S | C}, "\xFF\xD3"},
        {{hk::right, 0}, "\xFF\x4D"},
        {{hk::right, S}, "\xFF\xAD"},
        {{hk::right, C}, "\xFF\x74"},
        {{hk::right, S | C}, "\xFF\xD4"},
        {{hk::home, 0}, "\xFF\x47"},
        {{hk::home, S}, "\xFF\xA7"},
        {{hk::home, C}, "\xFF\x77"},
        {{hk::home, S | C}, "\xFF\xD7"},
        {{hk::end, 0}, "\xFF\x4F"},
        {{hk::end, S}, "\xFF\xAF"},
        {{hk::end, C}, "\xFF\x75"},
        {{hk::end, S | C}, "\xFF\xD5"},
        {{hk::page_up, 0}, "\xFF\x49"},
        {{hk::page_up, S}, "\xFF\xA9"},
        {{hk::page_up, C}, "\xFF\x84"},
        {{hk::page_up, S | C}, "\xFF\xE4"},
        {{hk::page_down, 0}, "\xFF\x51"},
        {{hk::page_down, S}, "\xFF\xB1"},
        {{hk::page_down, C}, "\xFF\x76"},
        {{hk::page_down, S | C}, "\xFF\xD6"},
        {{hk::insert, 0}, "\xFF\x52"},
        {{hk::insert, S}, "\xFF\xB2"},
        {{hk::insert, C}, "\xFF\x92"},
        {{hk::insert, S | C}, "\xFF\xF2"},
        {{hk::del, 0}, "\xFF\x53"},
        {{hk::del, S}, "\xFF\xB3"},
        {{hk::del, C}, "\xFF\x93"},
        {{hk::del, S | C}, "\xFF\xF3"},
        // The keypad with NumLock off: no extended flag, Shift gives no key.
        {{hk::up, KP}, "\xFF\x48"},
        {{hk::up, KP | S}, ""},
        {{hk::up, KP | C}, "\xFF\x8D"},
        // Function keys.
        {{hk::f1, 0}, "\xFF\x3B"},
        {{hk::f1 + 9, 0}, "\xFF\x44"},
        {{hk::f1, S}, "\xFF\x54"},
        {{hk::f1 + 9, S}, "\xFF\x5D"},
        {{hk::f1, C}, "\xFF\x5E"},
        {{hk::f1 + 9, C}, "\xFF\x67"},
        {{hk::f1 + 10, 0}, "\xFF\x85"},
        {{hk::f1 + 11, 0}, "\xFF\x86"},
        {{hk::f1 + 10, S}, "\xFF\x87"},
        {{hk::f1 + 11, S}, "\xFF\x88"},
        {{hk::f1 + 10, C}, "\xFF\x89"},
        {{hk::f1 + 11, C}, "\xFF\x8A"},
        {{hk::f1 + 12, 0}, ""},
        {{hk::f1 + 3, A}, ""}, // F13; Alt+F4 is the system's
        // Alt: letters by their US scan code, Backspace; menu letters and others go elsewhere.
        {{'Q', A}, "\xFF\x10"},
        {{'X', A}, "\xFF\x2D"},
        {{'X', A | S}, "\xFF\x2D"},
        {{'F', A}, ""},
        {{'W', A}, ""},
        {{'Q', A | C, 0x40}, "\x40"},
        {{hk::backspace, A}, "\xFF\x0E"},
        {{hk::backspace, A | S}, "\xFF\x4A"},
        {{hk::up, A}, ""},
        {{'1', A, '1'}, ""},
        // Characters.
        {{hk::backtab, S}, "\xFF\x0F"},
        {{hk::tab, S}, "\xFF\x0F"},
        {{hk::tab, 0, 9}, "\x09"},
        {{hk::tab, C}, ""},
        {{hk::backspace, 0, 8}, "\x08"},
        {{hk::backspace, C}, "\x7F"},
        {{hk::return_key, 0, 13}, "\x0D"},
        {{hk::enter, KP, 13}, "\x0D"},
        {{hk::return_key, C}, "\x0A"},
        {{hk::escape, 0, 27}, "\x1B"},
        {{'A', 0, 'a'}, "a"},
        {{'A', S, 'A'}, "A"},
        {{'A', C, 1}, "\x01"},
        {{'Z', C}, "\x1A"},
        {{0x20AC, 0, 0x80}, "\x80"},
        {{0xFF, 0, 0xFF}, "\xFF"},
        {{hk::menu, 0}, ""},
        {{0x01000020, S}, ""}, // Shift alone
    };
    // The failure message shows the key and modifiers in hex.
    for (const PressCase& c : cases)
        EXPECT_EQ(bytes_of(c.press), c.bytes)
            << std::hex << "key " << c.press.key << " mods " << c.press.modifiers;
}

// With extension_shifted_keys off, Shift is dropped from these keys: Shift+Up gives the plain Up
// pair, Shift+Ctrl+Left the Ctrl+Left pair, and Alt+Shift+Backspace the Alt+Backspace pair.
TEST(WindowInput, WithoutTheShiftExtensionShiftGivesThePlainCodes) {
    EXPECT_EQ(bytes_of({hk::up, S}, false), "\xFF\x48");
    EXPECT_EQ(bytes_of({hk::left, S | C}, false), "\xFF\x73");
    EXPECT_EQ(bytes_of({hk::backspace, A | S}, false), "\xFF\x0E");
}

// A queued mouse click makes read_first return nothing, and the source reports no key waiting and
// a failed wait. A posted menu command also stops reading, and take_menu_command returns it once,
// then 0.
TEST(WindowInput, MouseEventsAndMenuCommandsStopTheReader) {
    WindowInput input;
    WindowKeySource source(input);
    push_key_event(input, {key_event_mouse_click});
    EXPECT_EQ(source.read_first(-1, true).kind, RawRead::nothing);
    EXPECT_FALSE(source.key_waiting());
    EXPECT_FALSE(source.wait_for_key());
    // The click is removed by hand, so only the menu command is left to stop the reader.
    input.events.clear();
    post_menu_command(input, 35);
    EXPECT_EQ(source.read_first(-1, false).kind, RawRead::nothing);
    EXPECT_EQ(take_menu_command(input), 35);
    EXPECT_EQ(take_menu_command(input), 0);
}

// With an empty queue, read_first calls wait_for_event with wait_context. The hook pushes z and
// returns true, so a single call is enough and the byte read is the one pushed.
TEST(WindowInput, WaitHookPumpsUntilAnEventArrives) {
    WindowInput input;
    // A lambda without captures cannot use an ordinary local, so the counter is static; it is
    // reset so that repeated runs start from 0.
    static int calls = 0;
    calls = 0;
    input.wait_context = &input;
    input.wait_for_event = [](void* context) {
        ++calls;
        push_key_event(*static_cast<WindowInput*>(context), {key_event_character, 'z'});
        return true;
    };
    WindowKeySource source(input);
    const RawRead r = source.read_first(-1, false);
    EXPECT_EQ(r.kind, RawRead::byte);
    EXPECT_EQ(r.value, 'z');
    EXPECT_EQ(calls, 1);
}

// interrupt_requested throws away ordinary typed keys and answers false. It answers true for Esc
// or Ctrl+C, and for a flag set by request_interrupt, which is answered only once.
TEST(WindowInput, InterruptCheckDiscardsTypedKeysAndStopsOnEscOrCtrlC) {
    test::ReaderFixture f;
    WindowInput input;
    WindowKeySource source(input);
    f.reader.source = &source;
    EXPECT_FALSE(interrupt_requested(f.reader));

    push_key_event(input, {key_event_character, 'x'});
    EXPECT_TRUE(key_waiting(f.reader));
    EXPECT_FALSE(interrupt_requested(f.reader)); // thrown away, the operation goes on
    EXPECT_FALSE(key_waiting(f.reader));

    push_key_event(input, {key_event_character, 'x'});
    push_key_event(input, {key_event_character, 27});
    // Both the x and the Esc after it are consumed, leaving the queue empty.
    EXPECT_TRUE(interrupt_requested(f.reader));
    EXPECT_TRUE(input.events.empty());

    push_key_event(input, {key_event_character, 3});
    EXPECT_TRUE(interrupt_requested(f.reader));
    // Ctrl+C given as a virtual-key event for C, instead of the character 3, stops the operation
    // too.
    push_key_event(input, {key_event_virtual_key, 'C', 0x2E, false, false, true, false});
    EXPECT_TRUE(interrupt_requested(f.reader));

    request_interrupt(f.reader);
    EXPECT_TRUE(interrupt_requested(f.reader));
    EXPECT_FALSE(interrupt_requested(f.reader)); // the flag is cleared by the answer
}

} // namespace
} // namespace ko::keys
