#include "keys/key_reader.hpp"

#include <string>

#include "engine/learn/learn_buffer.hpp"
#include "platform/unicode_text.hpp"

namespace ko::keys {

namespace {

constexpr int esc_byte = 0x1B;

bool is_csi_final(int b) {
    return b >= 0x40 && b <= 0x7E;
}

// After a mismatch inside an escape sequence the rest of it is read and dropped, so that
// its tail ("5A" of ESC [ 1 ; 5 A) is never typed into the text.
void drop_rest_of_escape_sequence(KeySource& source, const std::string& seq) {
    if (seq.size() < 2) return;
    const int introducer = static_cast<unsigned char>(seq[1]);
    if (introducer == 'O') { // SS3: one final byte
        if (seq.size() < 3) source.read_next();
        return;
    }
    if (introducer != '[') return;
    for (std::size_t i = 2; i < seq.size(); ++i)
        if (is_csi_final(static_cast<unsigned char>(seq[i]))) return;
    for (int guard = 0; guard < 64; ++guard) {
        const RawRead r = source.read_next();
        if (r.kind != RawRead::byte || is_csi_final(r.value)) return;
    }
}

void record(KeyReader& reader, int mouse, int character, int command) {
    if (reader.learn.record_item)
        reader.learn.record_item(reader.learn.context, mouse, character, command);
}

} // namespace

bool LearnHooks::default_next_played_item(void*, int& character, int& command, int& mouse) {
    mouse = 0;
    return ko::engine::learn_next_played_item(character, command);
}

void LearnHooks::default_record_item(void*, int mouse, int character, int command) {
    ko::engine::learn_record_item(mouse, character, command);
}

bool LearnHooks::default_item_ready(void*) {
    return ko::engine::learn_item_ready();
}

bool learn_item_ready(KeyReader& reader) {
    return reader.learn.item_ready && reader.learn.item_ready(reader.learn.context);
}

KeyRead read_key(KeyReader& reader, bool allow_mouse, bool allow_backup) {
    KeySource& source = *reader.source;
    const TerminalTable& table = reader.tables->terminal;
    std::string seq;
    bool starts_pair = false;
    for (;;) {
        if (allow_backup && reader.timed_backup_due && reader.run_timed_backup) {
            reader.timed_backup_due = false;
            reader.run_timed_backup();
        }
        RawRead r;
        if (seq.empty() && reader.unread_byte >= 0) {
            r = {RawRead::byte, reader.unread_byte, false};
            reader.unread_byte = -1;
        } else {
            r = seq.empty() ? source.read_first(reader.timeout_seconds, allow_mouse)
                            : source.read_next();
        }
        switch (r.kind) {
        case RawRead::timeout:
            reader.timed_backup_due = true;
            if (seq.empty()) return {};
            [[fallthrough]];
        case RawRead::nothing:
        case RawRead::key_end:
            // The key ended inside a prefix: a single byte is itself (a lone Esc, a typed
            // ÿ); a longer unknown sequence is dropped.
            if (seq.size() == 1 && !starts_pair) return {static_cast<unsigned char>(seq[0]), 0};
            return {};
        case RawRead::byte:
            break;
        }
        // Without terminal entries every byte is a key of its own; a character beyond
        // Windows-1252 is one typed character, never part of a sequence.
        if (table.longest == 0 || (seq.empty() && platform::is_unicode_character(r.value)))
            return {r.value, 0};
        if (seq.empty()) starts_pair = r.starts_pair;
        seq += static_cast<char>(r.value);

        bool prefix = false;
        for (const TerminalEntry& e : table.entries) {
            if (e.bytes == seq) return {0, e.code};
            if (e.bytes.size() > seq.size() && e.bytes.compare(0, seq.size(), seq) == 0)
                prefix = true;
        }
        if (prefix && seq.size() < table.longest) continue;
        if (seq.size() == 1 && !prefix) {
            if (starts_pair) {
                // A two-byte key no entry claims is dropped whole, never typed as "ÿ" and a letter.
                source.read_next();
                return {};
            }
            return {r.value, 0};
        }
        if (static_cast<unsigned char>(seq[0]) == esc_byte) {
            // An Esc inside a broken sequence begins the next key (Esc typed twice, Alt+Up
            // sent as ESC ESC [ A).
            if (r.value == esc_byte)
                reader.unread_byte = esc_byte;
            else
                drop_rest_of_escape_sequence(source, seq);
        }
        return {};
    }
}

int get_key(KeyReader& reader, bool allow_mouse, bool allow_backup, int& character, int& command) {
    character = 0;
    command = 0;
    if (reader.learn.next_played_item) {
        int c = 0, cmd = 0, mouse = 0;
        if (reader.learn.next_played_item(reader.learn.context, c, cmd, mouse)) {
            character = c;
            command = cmd;
            return mouse;
        }
    }
    const KeyTables& tables = *reader.tables;
    std::vector<int> typed;
    for (;;) {
        const KeyRead k = read_key(reader, allow_mouse && typed.empty(), allow_backup);
        if (k.byte == 0 && k.code == 0) {
            if (!typed.empty() && reader.beep) reader.beep();
            return 0;
        }
        const int value = k.code != 0 ? k.code : k.byte;
        if (k.code != 0) {
            for (std::size_t i = 0; i < tables.assignments.size(); ++i) {
                if (tables.assignments[i].key == value) {
                    command = -static_cast<int>(i + 1);
                    record(reader, 0, 0, command);
                    return 0;
                }
            }
        }
        typed.push_back(value);
        // The first definition that begins with everything typed so far decides: complete,
        // it gives its command; longer, the next key is read.
        const KeyDefinition* started = nullptr;
        for (const KeyDefinition& d : tables.definitions) {
            if (d.keys.size() < typed.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < typed.size() && same; ++i)
                same = d.keys[i] == typed[i];
            if (!same) continue;
            if (d.keys.size() == typed.size()) {
                command = d.command;
                record(reader, 0, 0, command);
                return 0;
            }
            started = &d;
            break;
        }
        if (started) continue;
        if (typed.size() == 1) {
            if (k.byte == 0) return 0; // a key code bound to nothing
            character = k.byte;
            record(reader, 0, character, 0);
            return 0;
        }
        // A key that does not continue the started sequence drops the whole sequence.
        if (reader.beep) reader.beep();
        return 0;
    }
}

bool interrupt_requested(KeyReader& reader) {
    if (reader.interrupt_flag) {
        reader.interrupt_flag = false;
        return true;
    }
    if (!reader.source || !reader.source->key_waiting()) return false;
    return reader.source->discard_waiting_keys();
}

bool key_waiting(KeyReader& reader) {
    return reader.source && reader.source->key_waiting();
}

void request_interrupt(KeyReader& reader) {
    reader.interrupt_flag = true;
}

} // namespace ko::keys
