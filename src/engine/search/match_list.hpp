#pragma once
// A match list: the lines of a "list all" or a "find in files", one entry per line with a
// hit, as a result window shows them. Each entry keeps its file, line number, the line's
// stored bytes and the hit ranges as data; the text "path(line):text" is made only for
// showing and saving and never read back. Entries are appended by the search (a find in
// files fills the list from threads of its own) and read by the window showing it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_lines.hpp"

namespace ko::engine {

enum class MatchListKind { list_all, files };

// The longest part of a line an entry keeps; hits behind it are not marked.
constexpr std::size_t kEntryTextLimit = 16384;

// One entry, copied out of the list.
struct MatchEntry {
    std::string path; // find in files: the file's full path
    int line = 0;
    std::string text; // the line's stored bytes (cut at kEntryTextLimit)
    std::vector<search::HitRange> hits;
};

// The lines with hits of one file, in line order, as a search hands them to the list.
struct FileMatches {
    std::string path;
    std::vector<MatchEntry> entries; // their path is left empty
};

class MatchList {
  public:
    // `file_name` and `window_serial` name the searched window of a list all; `line_count`
    // is its number of lines (the width of the line numbers).
    MatchList(MatchListKind kind, std::string search_text, std::string file_name,
              std::uint32_t window_serial, int line_count);

    MatchListKind kind() const { return m_kind; }
    // "Search for "<text>"", followed for a list all by " in file <name>".
    const std::string& title() const { return m_title; }
    // The title as a result window shows it: " ..." behind it while the search runs, then
    // the number of entries so far in brackets, and the binary files passed over so far.
    std::string running_title() const;
    std::uint32_t window_serial() const { return m_window_serial; }
    // The entries hold UTF-8 characters (a list all of a UTF-8 text, a find in files that
    // searched UTF-8 texts), else 8-bit bytes. Set before the list is shown.
    void set_utf8(bool utf8) { m_utf8 = utf8; }
    bool utf8() const { return m_utf8; }

    // Appending (from any thread).
    void add_line(int line, std::string_view text, const std::vector<search::HitRange>& hits);
    void add_file(FileMatches&& matches);

    std::size_t size() const;
    MatchEntry entry(std::size_t index) const;
    // The entry as shown: list all "%*d: text" (numbers as wide as the line count), find in
    // files "path(line):text"; TAB shows as a space, and another control byte as its picture
    // (U+2400 for the zero byte) in a list of UTF-8 characters, as a space (the zero byte)
    // or itself in a list of bytes. The hit ranges of the shown text go to `hits` when given.
    std::string shown_text(std::size_t index, std::vector<search::HitRange>* hits = nullptr) const;
    // The entry as saved: the stored bytes, behind "%*d: " (list all with numbers) or
    // "path(line):" (find in files).
    std::string saved_text(std::size_t index, bool with_numbers) const;

    // The search's state. A stop is asked for by closing the window or by Esc.
    void request_stop() { m_stop = true; }
    bool stop_requested() const { return m_stop; }
    void finish();
    bool finished() const;
    void wait_finished() const;
    // The same for at most `timeout`; whether it is finished.
    bool wait_finished(std::chrono::milliseconds timeout) const;
    // Waits until the list holds more than `count` entries or is finished, at most
    // `timeout`: a window showing the list learns of its first entries at once. Whether it
    // holds more than `count`.
    bool wait_for_entries(std::size_t count, std::chrono::milliseconds timeout) const;
    // The file being searched ("" when none), for the progress message.
    void set_progress(std::string path);
    std::string progress() const;
    // Files that were passed over because they could not be read.
    void count_unreadable() { ++m_unreadable; }
    int unreadable() const { return m_unreadable; }
    // Binary files that were passed over (find in files).
    void count_binary() { ++m_binary; }
    int binary() const { return m_binary; }
    // "N binary files passed over" (one: "1 binary file ..."), or "" when none was.
    std::string binary_note() const;

  private:
    struct Record {
        std::uint32_t file = 0; // index into m_files (find in files)
        std::int32_t line = 0;
        std::uint64_t text_offset = 0; // into m_text
        std::uint32_t text_length = 0;
        std::uint32_t hits_first = 0; // into m_hits
        std::uint32_t hits_count = 0;
    };
    void add_locked(std::uint32_t file, int line, std::string_view text,
                    const std::vector<search::HitRange>& hits);
    std::string prefix(const Record& record, bool with_numbers) const;

    const MatchListKind m_kind;
    const std::string m_title;
    const std::uint32_t m_window_serial;
    bool m_utf8 = false;
    const int m_number_width;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed; // entries added, or finished
    std::vector<Record> m_records;
    std::string m_text;
    std::vector<search::HitRange> m_hits;
    std::vector<std::string> m_files;
    bool m_finished = false;
    std::string m_progress;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_unreadable{0};
    std::atomic<int> m_binary{0};
};

// Writes the list's entries to `path`, each ended by `line_end`, replacing the file as a
// whole (owner read and write). 0, or the errno of the failure.
int write_match_list(const MatchList& list, const std::string& path, bool with_numbers,
                     const std::string& line_end);

} // namespace ko::engine
