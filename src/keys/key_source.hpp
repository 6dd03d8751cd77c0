#pragma once
// Where the key reader gets its raw bytes from: the key events of the window front end or
// the terminal. Bytes come key by key: the first byte of a key may wait, the further bytes
// of the same key (the second byte of a two-byte key, the rest of an escape sequence) are
// there at once or not at all.

namespace ko::keys {

struct RawRead {
    enum Kind {
        byte,    // value: 1 … 255 (a zero byte of the keyboard is 255), or a typed character
                 // beyond Windows-1252 as platform::kUnicodeCharacter + its code point
        key_end, // the key has no more bytes
        nothing, // no key came (the wait was given up, input ended, or a menu command came)
        timeout, // the wait for a first byte timed out (timed backups become due)
    };
    Kind kind = nothing;
    int value = 0;
    bool starts_pair = false; // the byte begins a two-byte key of the window variant
};

class KeySource {
  public:
    virtual ~KeySource() = default;
    // First byte of the next key; waits up to timeout_seconds (-1: no limit) where the
    // source can wait at all.
    virtual RawRead read_first(int timeout_seconds, bool allow_mouse) = 0;
    // Next byte of the key begun by read_first, or key_end.
    virtual RawRead read_next() = 0;
    // True when a key waits to be read, without taking it.
    virtual bool key_waiting() = 0;
    // Throws away every waiting key; true when the last of them asks to stop the running
    // operation (Esc, Ctrl+C).
    virtual bool discard_waiting_keys() = 0;
    // Waits for a key to answer a prompt; false when something else came first (a menu
    // command, a mouse action, the end of input), which cancels the prompt.
    virtual bool wait_for_key() = 0;
    // Forgets a menu command chosen while a prompt waited.
    virtual void clear_menu_command() {}
    // True once no key will come any more (end of input, the program is ending).
    virtual bool ended() const { return false; }
};

} // namespace ko::keys
