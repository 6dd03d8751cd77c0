#pragma once
// The message line: messages and the status line ("Line: … Col: … insert indent").

#include <string>

namespace ko::engine {

using MessageHook = void (*)(const char* text);

// Writes `text` on the message line through the installed message hook; nullptr rebuilds
// the status line. Nothing is written when no hook is installed.
void show_message(const char* text);
// Formats a message (printf style; user text goes in as an argument, never as the format)
// and shows it.
void show_messagef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A message of work that takes a while ("Saving ..."), formatted as by show_messagef: the
// screen presents it before the work starts.
void show_progressf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs the message hook (nullptr removes it) and returns the one it replaces.
MessageHook install_message_hook(MessageHook hook);
MessageHook message_hook();

// The engine's own hook: quiet while the learn buffer is executed; with a text, its first
// 80 characters with tabs as blanks become the message line; without, the status line.
void status_writer(const char* text);
// The status line of the current window (at most 80 characters).
std::string build_status_line();

// Messages of the fatal kind: formatted into 200 bytes and written at the screen cursor.
void format_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace ko::engine

namespace ko::engine {

// Sends the fatal messages of the store through the screen: to column 1 of row 2, then
// format_message. The other steps of the fatal path are left as installed.
void install_fatal_writer();

} // namespace ko::engine
