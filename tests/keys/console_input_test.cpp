/*
 * Tests, on a pseudo-terminal, that TerminalRawMode switches a terminal into raw input for as long
 * as it lives and puts the old settings back afterwards. restore_terminal_mode also undoes the
 * active mode without the object, and a descriptor that is not a terminal is left alone.
 * ConsoleKeySource reads the bytes typed. A KeyReader with a zero timeout marks a timed backup as
 * due, runs it before its next read, and sees waiting keys and a typed Esc.
 */
#include "keys/console_input.hpp"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "key_test_support.hpp"

namespace ko::keys {
namespace {

TEST(TerminalRawMode, SignalsFlowControlAndLineEditingOffThenRestored) {
    int master = -1, slave = -1;
    // Writing to the master stands in for typing, and the slave is the terminal whose modes are
    // checked.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    {
        TerminalRawMode raw(slave);
        ASSERT_TRUE(raw.active());
        termios now{};
        ASSERT_EQ(::tcgetattr(slave, &now), 0);
        EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(now.c_iflag & (IXON | ICRNL), 0u); // Ctrl+S, Ctrl+Q and CR reach the editor
        // A read returns as soon as one byte has arrived.
        EXPECT_EQ(now.c_cc[VMIN], 1);

        // Ctrl+C is a key now, not a signal; Enter arrives as CR.
        ASSERT_EQ(::write(master, "\x03\r", 2), 2);
        ConsoleKeySource source(slave);
        RawRead r = source.read_first(-1, false);
        // Byte 3 arrives as data because ISIG is off.
        EXPECT_EQ(r.value, 3);
        r = source.read_first(-1, false);
        // 13 rather than 10, because ICRNL is off.
        EXPECT_EQ(r.value, 13);
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    // The object's scope has ended, so its destructor has restored the terminal.
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    ::close(master);
    ::close(slave);
}

TEST(TerminalRawMode, RestoreForTheExitPathsUndoesTheActiveMode) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    TerminalRawMode raw(slave);
    // Called while `raw` is still alive, the way an exit path would restore the terminal without
    // reaching the destructor.
    restore_terminal_mode();
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ::close(master);
    ::close(slave);
}

TEST(TerminalRawMode, NoTerminalNoChange) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // A pipe has no terminal settings, so raw mode cannot become active.
    TerminalRawMode raw(fds[0]);
    EXPECT_FALSE(raw.active());
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ConsoleKeySource, TimeoutMarksBackupsDueAndWaitingKeysAreSeen) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ConsoleKeySource source(fds[0]);
    KeyTables tables;
    KeyReader reader;
    reader.source = &source;
    reader.tables = &tables;
    reader.timeout_seconds = 0; // no key: the wait ends at once
    EXPECT_FALSE(key_waiting(reader));
    const KeyRead k = read_key(reader, false, false);
    EXPECT_EQ(k.byte, 0);
    EXPECT_TRUE(reader.timed_backup_due);
    // Static so the lambda, which captures nothing, can still count the calls.
    static int backups = 0;
    backups = 0;
    reader.run_timed_backup = [] { ++backups; };
    // The key 'a' followed by an Esc.
    ASSERT_EQ(::write(fds[1], "a\x1B", 2), 2);
    EXPECT_TRUE(key_waiting(reader));
    EXPECT_EQ(read_key(reader, false, true).byte, 'a');
    EXPECT_EQ(backups, 1);                    // ran before the read, once
    EXPECT_TRUE(interrupt_requested(reader)); // the Esc typed meanwhile
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
} // namespace ko::keys
