/*
 * Keeps the result lines of a search in three flat stores behind one mutex: each Record points
 * into one shared text string and one shared hit vector, and names a file by its index into the
 * path list. Search threads append through add_line or add_file, and each append wakes any waiter
 * on the condition variable. Readers copy an entry out, or build its shown or saved text on
 * demand, under the same lock. finish marks the end, which wait_finished and wait_for_entries wait
 * for, and write_match_list saves every entry through saved_text.
 */
#include "engine/search/match_list.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/atomic_file.hpp"

namespace ko::engine {

namespace {

// Counts decimal digits by repeated division, e.g. 1234 gives 4; any value below 10, zero
// included, gives 1.
int digits(int value) {
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

std::string make_title(MatchListKind kind, const std::string& search_text,
                       const std::string& file_name) {
    std::string title = "Search for \"" + search_text + "\"";
    if (kind == MatchListKind::list_all) title += " in file " + file_name;
    return title;
}

} // namespace

// The line number width comes from the line count, e.g. 250 lines give width 3. A count of 0 is
// raised to 1, so the width is at least 1.
MatchList::MatchList(MatchListKind kind, std::string search_text, std::string file_name,
                     std::uint32_t window_serial, int line_count)
    : m_kind(kind), m_title(make_title(kind, search_text, file_name)),
      m_window_serial(window_serial), m_number_width(digits(std::max(line_count, 1))) {}

// The caller must hold m_mutex. Only the first kEntryTextLimit bytes are stored, and hits are
// clipped to them: with 16384 bytes kept, a hit at 16380 of length 10 keeps length 4.
void MatchList::add_locked(std::uint32_t file, int line, std::string_view text,
                           const std::vector<search::HitRange>& hits) {
    Record record;
    record.file = file;
    record.line = line;
    record.text_offset = m_text.size();
    const std::size_t kept = std::min(text.size(), kEntryTextLimit);
    record.text_length = static_cast<std::uint32_t>(kept);
    m_text.append(text.substr(0, kept));
    record.hits_first = static_cast<std::uint32_t>(m_hits.size());
    for (const search::HitRange& hit : hits) {
        // The loop ends at the first hit that starts past the kept bytes. A hit that starts
        // exactly at the end stays, with length 0.
        if (hit.offset > static_cast<int>(kept)) break;
        search::HitRange shown = hit;
        shown.length = std::min(shown.length, static_cast<int>(kept) - shown.offset);
        m_hits.push_back(shown);
    }
    record.hits_count = static_cast<std::uint32_t>(m_hits.size() - record.hits_first);
    m_records.push_back(record);
}

void MatchList::add_line(int line, std::string_view text,
                         const std::vector<search::HitRange>& hits) {
    {
        const std::lock_guard lock(m_mutex);
        add_locked(0, line, text, hits);
    }
    // The waiters are woken after the lock is released, so they can take it at once.
    m_changed.notify_all();
}

// A file with no entries gets no index, so m_files holds only files that had hits.
void MatchList::add_file(FileMatches&& matches) {
    if (matches.entries.empty()) return;
    {
        const std::lock_guard lock(m_mutex);
        const auto file = static_cast<std::uint32_t>(m_files.size());
        m_files.push_back(std::move(matches.path));
        for (const MatchEntry& entry : matches.entries)
            add_locked(file, entry.line, entry.text, entry.hits);
    }
    m_changed.notify_all();
}

std::string MatchList::running_title() const {
    // binary_note reads only the atomic counter, so it is called before the mutex is taken.
    const std::string note = binary_note();
    const std::lock_guard lock(m_mutex);
    return m_title + (m_finished ? "" : " ...") + " (" + std::to_string(m_records.size()) + ")" +
           (note.empty() ? "" : ", " + note);
}

std::string MatchList::binary_note() const {
    const int count = m_binary;
    if (count == 0) return {};
    return std::to_string(count) + (count == 1 ? " binary file" : " binary files") + " passed over";
}

std::size_t MatchList::size() const {
    const std::lock_guard lock(m_mutex);
    return m_records.size();
}

MatchEntry MatchList::entry(std::size_t index) const {
    const std::lock_guard lock(m_mutex);
    MatchEntry entry;
    if (index >= m_records.size()) return entry;
    const Record& r = m_records[index];
    // Only a find in files fills in the path; a list all entry keeps an empty one.
    if (m_kind == MatchListKind::files) entry.path = m_files[r.file];
    entry.line = r.line;
    entry.text.assign(m_text, r.text_offset, r.text_length);
    entry.hits.assign(m_hits.begin() + r.hits_first, m_hits.begin() + r.hits_first + r.hits_count);
    return entry;
}

std::string MatchList::prefix(const Record& record, bool with_numbers) const {
    if (m_kind == MatchListKind::files)
        return m_files[record.file] + "(" + std::to_string(record.line) + "):";
    if (!with_numbers) return {};
    char number[32];
    std::snprintf(number, sizeof number, "%*d: ", m_number_width, record.line);
    return number;
}

std::string MatchList::shown_text(std::size_t index, std::vector<search::HitRange>* hits) const {
    const std::lock_guard lock(m_mutex);
    if (index >= m_records.size()) return {};
    const Record& r = m_records[index];
    std::string text = prefix(r, true);
    // The prefix length is added to every hit offset, so the hits line up with the prefixed text.
    const auto shift = static_cast<int>(text.size());
    std::string_view stored(m_text.data() + r.text_offset, r.text_length);
    // Among UTF-8 characters a control byte shows as its picture (U+2400 for the zero
    // byte), three bytes for one: where each stored byte went is kept for the hits.
    const bool pictures =
        m_utf8 && std::any_of(stored.begin(), stored.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
        });
    // where[i] is the shown offset, not counting the prefix, of stored byte i, and one more slot
    // holds the end. For "a\x01b" it holds 0, 1, 4, 5, so a hit at 2 of length 1 maps to offset 4,
    // length 1.
    std::vector<int> where;
    if (pictures) where.reserve(stored.size() + 1);
    for (const char c : stored) {
        if (pictures) where.push_back(static_cast<int>(text.size()) - shift);
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            text += ' ';
        } else if (pictures && (byte < 0x20 || byte == 0x7F)) {
            // U+2400 + byte, U+2421 for DEL: E2 90 80 + byte.
            text += "\xe2\x90";
            text += static_cast<char>(0x80 + (byte == 0x7F ? 0x21 : byte));
        } else {
            // Without pictures (in a list of bytes), the zero byte is shown as a space, and every
            // other byte is copied unchanged.
            text += c == '\0' ? ' ' : c;
        }
    }
    if (pictures) where.push_back(static_cast<int>(text.size()) - shift);
    if (hits) {
        hits->clear();
        for (std::uint32_t i = 0; i < r.hits_count; ++i) {
            search::HitRange hit = m_hits[r.hits_first + i];
            if (pictures && hit.offset >= 0 &&
                static_cast<std::size_t>(hit.offset + hit.length) < where.size()) {
                const int end = where[static_cast<std::size_t>(hit.offset + hit.length)];
                hit.offset = where[static_cast<std::size_t>(hit.offset)];
                hit.length = end - hit.offset;
            }
            hit.offset += shift;
            hits->push_back(hit);
        }
    }
    return text;
}

std::string MatchList::saved_text(std::size_t index, bool with_numbers) const {
    const std::lock_guard lock(m_mutex);
    if (index >= m_records.size()) return {};
    const Record& r = m_records[index];
    std::string text = prefix(r, with_numbers);
    text.append(m_text, r.text_offset, r.text_length);
    return text;
}

// The vectors are trimmed and the progress is cleared under the lock, then every waiter is woken.
void MatchList::finish() {
    {
        const std::lock_guard lock(m_mutex);
        // A complete list keeps no room to grow.
        m_records.shrink_to_fit();
        m_text.shrink_to_fit();
        m_hits.shrink_to_fit();
        m_finished = true;
        m_progress.clear();
    }
    m_changed.notify_all();
}

bool MatchList::finished() const {
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

void MatchList::wait_finished() const {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_finished; });
}

bool MatchList::wait_finished(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_finished; });
}

bool MatchList::wait_for_entries(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // The wait also ends when the list is finished, but the result is true only if more than
    // `count` entries have arrived.
    m_changed.wait_for(lock, timeout, [&] { return m_records.size() > count || m_finished; });
    return m_records.size() > count;
}

void MatchList::set_progress(std::string path) {
    const std::lock_guard lock(m_mutex);
    m_progress = std::move(path);
}

std::string MatchList::progress() const {
    const std::lock_guard lock(m_mutex);
    return m_progress;
}

int write_match_list(const MatchList& list, const std::string& path, bool with_numbers,
                     const std::string& line_end) {
    std::string data;
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        data += list.saved_text(i, with_numbers);
        data += line_end;
    }
    // The whole text is built in memory first, then replaces the file in one step. EIO is returned
    // when the failure left errno at 0.
    if (!platform::replace_file_atomically(path, data, S_IRUSR | S_IWUSR))
        return errno ? errno : EIO;
    return 0;
}

} // namespace ko::engine
