#pragma once
// The window variant of the raw byte reader: the front end queues key events (translated
// with key_event_from_host) and menu commands; the reader turns a character event into its
// byte and a virtual-key event into the PC keyboard's two bytes (255, key number).
#include <deque>

#include "keys/key_event.hpp"
#include "keys/key_source.hpp"

namespace ko::keys {

struct WindowInput {
    std::deque<KeyEvent> events;        // queued by the front end, oldest first
    int pending_menu_command = 0;       // chosen from a menu or accelerator; 0 when none
    int pending_byte = -1;              // second byte of the current two-byte key, or -1
    bool pending_shift = false;         // Shift state of the key that left the pending byte
    int last_byte = 0;                  // the byte delivered last
    bool extension_shifted_keys = true; // option "s": Shift gives its own two-byte codes
    // The front end pumps its messages until an event or a menu command is queued; it
    // returns false when it gave up (the message loop ended: it then also sets `ended`).
    // Null: never wait (tests).
    bool (*wait_for_event)(void* context) = nullptr;
    void* wait_context = nullptr;
    bool ended = false; // no key will come any more
};

void push_key_event(WindowInput& input, const KeyEvent& event);
void post_menu_command(WindowInput& input, int command);
// The pending menu command, cleared; 0 when none.
int take_menu_command(WindowInput& input);

// The bytes a virtual-key event gives (before the 0 → 255 step and the shift extension),
// false when its scan code gives no pair in the tables (such keys are ignored).
bool virtual_key_pair(const KeyEvent& event, int& first, int& second);

class WindowKeySource final : public KeySource {
  public:
    explicit WindowKeySource(WindowInput& input) : m_input(input) {}
    RawRead read_first(int timeout_seconds, bool allow_mouse) override;
    RawRead read_next() override;
    bool key_waiting() override;
    bool discard_waiting_keys() override;
    bool wait_for_key() override;
    void clear_menu_command() override { m_input.pending_menu_command = 0; }
    bool ended() const override { return m_input.ended; }

  private:
    RawRead deliver(int byte, bool starts_pair);
    bool wait(); // the front end's wait hook; false when it gave up or the program ends
    WindowInput& m_input;
};

} // namespace ko::keys
