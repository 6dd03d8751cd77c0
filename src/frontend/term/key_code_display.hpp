#pragma once

namespace ko::term {

// Formats the bytes a key sent as the display shows them: "%02X " each (a NUL byte, the
// prefix of an extended key, is shown as 00). Writes into `out`, which must hold 3 * count
// characters; returns the number written.
int format_key_codes(const unsigned char* bytes, int count, char* out);

// The key-code display on the terminal of `in_fd` / `out_fd`: raw input, each burst of key
// bytes printed in hex on one line, until Esc is pressed twice in a row. The terminal is
// restored at the end and when a signal ends the program. Returns the exit status: 0, or
// 1 (after a one-line message on standard error) when `in_fd` is not a terminal.
int run_key_code_display(int in_fd, int out_fd);

} // namespace ko::term
