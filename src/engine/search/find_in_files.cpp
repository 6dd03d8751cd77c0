#include "engine/search/find_in_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/search/search_text_form.hpp"
#include "files/text_reader.hpp"
#include "platform/fd_io.hpp"
#include "platform/quiet_thread.hpp"
#include "search/byte_count.hpp"
#include "search/file_walk.hpp"

namespace ko::engine {

namespace {

constexpr std::size_t kReadSize = 1 << 20; // raw bytes beyond a long line the scan holds
// A line longer than this is searched piece by piece, so that no file needs memory of its
// size (a 2 GB file without a line end among them).
constexpr std::size_t kLongLine = 1 << 22;
constexpr std::size_t kPieceSize = 1 << 16;             // bytes the reader hands over at a time
constexpr std::size_t kRawSize = kLongLine + kReadSize; // the raw scan's buffer
// The raw scan reads this much at a time: the kernel copies into memory still in the cache
// and the scan finds it there, where one read of a whole large file goes through main memory
// twice.
constexpr std::size_t kReadChunk = std::size_t{1} << 17;
constexpr std::size_t kQueuedFiles = 512;  // files found but not yet searched, at most
constexpr std::size_t kBinaryLook = 65536; // a zero byte among these makes a file binary

// Closes the descriptor when the search of a file ends. `directory` is an open directory the
// name is relative to, or AT_FDCWD.
class FileHandle {
  public:
    FileHandle(int directory, const char* name)
        : m_fd(openat(directory, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FileHandle() {
        if (m_fd >= 0) platform::close_quietly(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return m_fd; }

  private:
    int m_fd;
};

bool dos_line_ends(const files::ReadWriteSettings& s) {
    return s.eol_string.empty() || s.eol_string[0] == '\r';
}

// Whether the raw bytes of a file may be scanned for the candidate bytes (the search text, or
// the piece an expression requires): bytes no reading rule can make or change (no blanks or
// control bytes, no high bytes while a character set is translated), no line-end
// translation, and control bytes neither dropped nor shown as ESC and a letter (either could
// make the candidate out of bytes that do not hold it).
bool raw_scan_allowed(const search::LineSearch& line_search, const files::ReadWriteSettings& s) {
    if (files::any_eol_translation(s) || s.force_unicode || s.delete_escapes ||
        s.escape_display == 1)
        return false;
    const std::string_view bytes = line_search.candidate_bytes();
    if (bytes.empty()) return false;
    const bool translated = s.oem_to_ansi || s.ansi_to_oem || s.oem_file;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A UTF-8 file's characters are narrowed: high bytes of the text may stand for two.
        if (byte <= ' ' || byte == 0x7F || (byte >= 0x80 && (translated || s.detect_utf8)))
            return false;
    }
    return true;
}

// Whether a file whose first bytes are `head` is a binary file, which find in files passes
// over (and counts): it is no UTF-16 text (no FF FE mark), a zero byte stands among its first
// 64 KiB, and so do more control bytes (zero bytes among them; TAB, line ends, form feed and
// ESC are text) than a text holds by mistake: more than 4 and one in 64. A text with a stray
// zero byte is searched as a text.
bool binary_file(std::string_view head) {
    // A UTF-16 text starts with its mark, little- or big-endian.
    if (head.size() >= 2 && ((static_cast<unsigned char>(head[0]) == 0xFF &&
                              static_cast<unsigned char>(head[1]) == 0xFE) ||
                             (static_cast<unsigned char>(head[0]) == 0xFE &&
                              static_cast<unsigned char>(head[1]) == 0xFF)))
        return false;
    const std::string_view look = head.substr(0, std::min(head.size(), kBinaryLook));
    if (std::memchr(look.data(), 0, look.size()) == nullptr) return false;
    // Counted a kibibyte at a time, up to the limit: a compressed file reaches it early.
    const std::size_t limit = 4 + look.size() / 64;
    std::size_t controls = 0;
    for (std::size_t at = 0; at < look.size(); at += 1024) {
        for (const char c : look.substr(at, 1024)) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' &&
                byte != 0x1B)
                ++controls;
        }
        if (controls > limit) return true;
    }
    return false;
}

// Whether the stored form of a raw line is the line itself: no byte the reader expands,
// shows, drops or translates.
bool stored_as_read(std::string_view raw, bool translated) {
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || (translated && byte >= 0x80)) return false;
    }
    return true;
}

// Whether the reader would look for UTF-8 in a file read with `s`.
bool utf8_looked_for(const files::ReadWriteSettings& s) {
    return s.detect_utf8 && !s.force_unicode && !s.binary_mode && !s.oem_file && !s.oem_to_ansi &&
           !s.ansi_to_oem;
}

// The lines of one file with their hits; one per searching thread.
class FileSearcher {
  public:
    FileSearcher(search::LineSearch& line_search, const files::ReadWriteSettings& settings,
                 const MatchList& list, bool raw_scan)
        : m_search(line_search), m_settings(settings), m_list(list), m_raw_scan(raw_scan),
          m_utf8(utf8_looked_for(settings)), m_search_utf8(line_search.searches_utf8()),
          m_narrowed_here(m_utf8 && !(m_search_utf8 && settings.utf8_texts)),
          m_dos(dos_line_ends(settings)),
          m_translated(settings.oem_to_ansi || settings.ansi_to_oem || settings.oem_file),
          m_line_settings(settings) {
        m_piece.resize(kPieceSize);
        // A line taken out of the file is decoded on its own, in the mode found for the file.
        m_line_settings.detect_line_ends = false;
        m_line_settings.detect_utf8 = false;
    }

    // Whether the last file searched was a binary file, passed over.
    bool passed_over_binary() const { return m_binary; }

    // Searches the file `name` of the open directory `directory` (or AT_FDCWD).
    bool search(int directory, const char* name, FileMatches& matches) {
        matches.entries.clear();
        const FileHandle file(directory, name);
        if (file.fd() < 0) return false;
        m_binary = false;
        if (m_raw_scan) {
            const int outcome = scan_raw(file.fd(), matches);
            if (outcome == 2) return true; // binary: passed over
            if (outcome >= 0) return outcome == 1;
            // A UTF-16 or UTF-8 file, or a very long line: read again by the reader's rules.
            matches.entries.clear();
            if (lseek(file.fd(), 0, SEEK_SET) != 0) return false;
        } else {
            struct stat st {};
            if (fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        }
        if (!m_settings.binary_mode) {
            const ssize_t got = pread(file.fd(), m_raw.get(), kBinaryLook, 0);
            if (got < 0) return false;
            if (binary_file(std::string_view(m_raw.get(), static_cast<std::size_t>(got)))) {
                m_binary = true;
                return true;
            }
        }
        return read_lines(file.fd(), matches);
    }

  private:
    void add(FileMatches& matches, int line, std::string_view text) {
        text = searched(text);
        // Where the raw scan may look for the candidate bytes, a line the reader took (a UTF-8
        // file's, say) that lacks them holds no hit either: the matcher is spared it.
        if (m_raw_scan && m_search.find_candidate(text, 0) < 0) return;
        if (!m_search.find_all(text, m_hits)) return;
        matches.entries.push_back({{}, line, std::string(text.substr(0, kEntryTextLimit)), m_hits});
    }

    // A line as the search sees it: searching UTF-8 texts, the line of a file read as 8-bit
    // becomes its Windows-1252 characters, so that every file is searched (and shown) in
    // characters whatever its form.
    std::string_view searched(std::string_view text) {
        if (!m_search_utf8 || m_lines_utf8) return text;
        m_utf8_line = eight_bit_to_utf8(text);
        return m_utf8_line;
    }

    // The line ends of the raw bytes: CR LF in the MS-DOS mode, LF in the UNIX mode. The
    // offset of the first line end at or after `from` (the CR of a CR LF), or npos.
    std::size_t next_end(std::string_view bytes, std::size_t from) const {
        while (from < bytes.size()) {
            const void* lf = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
            if (!lf) return std::string_view::npos;
            const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
            if (!m_dos) return at;
            if (at > 0 && bytes[at - 1] == '\r') return at - 1;
            from = at + 1;
        }
        return std::string_view::npos;
    }
    std::size_t end_length() const { return m_dos ? 2 : 1; }

    // The line-end mode of a file: the setting's, or, while it is detected, what the first
    // line end says. False when the first read holds no line end to tell.
    bool settle_line_ends(std::string_view bytes, bool at_end) {
        m_dos = dos_line_ends(m_settings);
        if (!m_settings.detect_line_ends) return true;
        const std::size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos) return at_end; // no line end at all: either mode
        m_dos = lf > 0 && bytes[lf - 1] == '\r';
        m_line_settings.eol_string = m_dos ? "\r\n" : "\n";
        return true;
    }

    // The start of the line holding offset `at`: behind the last line end before it.
    std::size_t line_start(std::string_view bytes, std::size_t at, std::size_t floor) const {
        std::size_t end = at;
        while (end > floor) {
            const void* lf = memrchr(bytes.data() + floor, '\n', end - floor);
            if (!lf) return floor;
            const auto pos = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
            if (!m_dos || (pos > 0 && bytes[pos - 1] == '\r')) return pos + 1;
            end = pos;
        }
        return floor;
    }

    // The line ends in [from, to), which starts a line.
    int count_ends(std::string_view bytes, std::size_t from, std::size_t to) const {
        return static_cast<int>(search::count_line_ends(bytes, from, to, m_dos));
    }

    void decode(std::string_view raw, std::string& out) {
        if (stored_as_read(raw, m_translated)) {
            out.assign(raw);
            return;
        }
        files::restart_reader(m_reader, m_line_settings);
        files::ReadSource source = files::memory_source(raw.data(), raw.size());
        files::TextFlags flags;
        out.clear();
        while (true) {
            const int got = files::read_piece(m_reader, source, m_line_settings, flags,
                                              m_piece.data(), m_piece.size());
            if (got <= 0) break;
            out.append(m_piece.data(), static_cast<std::size_t>(got - 1));
            if (flags.line_end_seen || out.size() >= kEntryTextLimit + kLongLine) break;
        }
    }

    // The fast path: the raw bytes are scanned for the text, and only the lines that hold it
    // are decoded and searched. 1 searched, 2 binary (passed over), 0 unreadable, −1 to be
    // read by the reader.
    int scan_raw(int fd, FileMatches& matches) {
        const int outcome = scan_raw_once(fd, matches, false);
        if (outcome != kAsBytes) return outcome;
        // A UTF-8 file narrowed so far holds a sequence that cannot be: the reader takes all of
        // it as bytes, and so does the scan, from the start again.
        matches.entries.clear();
        if (lseek(fd, 0, SEEK_SET) != 0) return 0;
        return scan_raw_once(fd, matches, true);
    }

    // scan_raw's one pass over the file, its UTF-8 narrowed unless `as_bytes`; kAsBytes when
    // the file must be scanned again as bytes.
    static constexpr int kAsBytes = -2;
    int scan_raw_once(int fd, FileMatches& matches, bool as_bytes) {
        m_lines_utf8 = false; // bytes as they are: plain ASCII unless UTF-8 is not looked for
        // The bytes not yet scanned: the rest of a line waits for the next read.
        char* const buffer = m_raw.get();
        std::size_t fill = 0;
        int line = 1;
        bool first = true;
        bool at_end = false;
        std::size_t read_total = 0;
        // The file's size, asked only when the first read fills its buffer: a shorter read
        // of a regular file has reached its end, and most files end there.
        std::size_t size = SIZE_MAX;
        bool narrow = m_narrowed_here && !as_bytes; // UTF-8 is narrowed as the reader does
        bool narrowing = false;                     // UTF-8 met and narrowed so far
        while (!at_end) {
            if (m_list.stop_requested()) return 1;
            const std::size_t kept = fill;
            const std::size_t asked = std::min(kReadChunk, kRawSize - fill);
            ssize_t got = 0;
            do {
                got = read(fd, buffer + fill, asked);
            } while (got < 0 && errno == EINTR);
            if (got < 0) return 0;
            if (first && static_cast<std::size_t>(got) == asked) {
                // Only a regular file is read on (a device could go on for ever).
                struct stat st {};
                if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
                size = static_cast<std::size_t>(st.st_size);
            }
            fill += static_cast<std::size_t>(got);
            read_total += static_cast<std::size_t>(got);
            // A file read to the size it had needs no further read to find its end.
            at_end = got == 0 || read_total >= size || static_cast<std::size_t>(got) < asked;
            if (first && !m_settings.binary_mode && binary_file(std::string_view(buffer, fill))) {
                m_binary = true;
                return 2;
            }
            if (first && fill >= 2 && static_cast<unsigned char>(buffer[0]) == 0xFF &&
                static_cast<unsigned char>(buffer[1]) == 0xFE && !m_settings.binary_mode)
                return -1;
            // UTF-8 the reader would narrow is narrowed here, line by line (its first line
            // without a byte-order mark); UTF-8 kept as it is goes to the reader.
            if (m_utf8 && !m_narrowed_here &&
                search::has_high_byte(std::string_view(buffer + kept, fill - kept)))
                return -1;
            if (first && narrow && fill >= 3 && static_cast<unsigned char>(buffer[0]) == 0xEF &&
                static_cast<unsigned char>(buffer[1]) == 0xBB &&
                static_cast<unsigned char>(buffer[2]) == 0xBF)
                return -1;
            if (first && !settle_line_ends(std::string_view(buffer, fill), at_end)) return -1;
            first = false;
            const std::string_view bytes(buffer, fill);
            // Only whole lines are scanned; the rest waits for the next read.
            std::size_t end = bytes.size();
            if (!at_end) {
                end = line_start(bytes, bytes.size(), 0);
                if (end == 0) {
                    if (bytes.size() > kLongLine) return -1;
                    continue;
                }
            } else if (end > 0 && bytes[end - 1] == '\x1A' && !m_settings.binary_mode) {
                --end; // the old end-of-file mark is no text
            }
            const std::string_view region = bytes.substr(0, end);
            // One sequence the reader cannot narrow makes it read the whole file as bytes.
            if (narrow && search::has_high_byte(region)) {
                if (files::utf8_narrows(region))
                    narrowing = true;
                else if (narrowing)
                    return kAsBytes;
                else
                    narrow = false; // the lines before held ASCII only: the same as bytes
            }
            std::size_t counted = 0;
            long from = 0;
            while (true) {
                const long candidate = m_search.find_candidate(region, from);
                if (candidate < 0 || m_list.stop_requested()) break;
                const auto at = static_cast<std::size_t>(candidate);
                const std::size_t start = line_start(region, at, counted);
                line += count_ends(region, counted, start);
                counted = start;
                std::size_t stop = next_end(region, at);
                if (stop == std::string_view::npos) stop = region.size();
                const std::string_view raw = region.substr(start, stop - start);
                if (narrowing && search::has_high_byte(raw)) {
                    files::narrow_utf8(raw, m_narrowed);
                    decode(m_narrowed, m_line);
                } else {
                    decode(raw, m_line);
                }
                add(matches, line, m_line);
                from = static_cast<long>(std::min(stop + end_length(), region.size()));
                if (static_cast<std::size_t>(from) >= region.size()) break;
            }
            // The last lines of a file need no numbers.
            if (!at_end) line += count_ends(region, counted, region.size());
            std::memmove(buffer, buffer + end, fill - end);
            fill -= end;
        }
        return 1;
    }

    // The reader's way: every line decoded; a very long line is searched piece by piece and
    // keeps only its head as the entry's text.
    bool read_lines(int fd, FileMatches& matches) {
        bool utf8 = m_utf8;
        while (true) {
            const int outcome = read_lines_once(fd, matches, utf8);
            if (outcome >= 0) return outcome == 1;
            // A UTF-8 file that cannot be narrowed after all is read again as bytes.
            utf8 = false;
            matches.entries.clear();
            if (lseek(fd, 0, SEEK_SET) != 0) return false;
        }
    }

    // One reading of the file: 1 searched, 0 unreadable, −1 to be read again as bytes.
    int read_lines_once(int fd, FileMatches& matches, bool utf8) {
        files::reset_reader(m_reader, m_settings);
        m_reader.utf8 = utf8;
        // Searching UTF-8 texts, a UTF-8 file is kept as it is and a UTF-16 one decoded, as
        // the program reads them into UTF-8 texts.
        m_reader.keep_utf8 = m_search_utf8 && m_settings.utf8_texts && utf8;
        files::ReadSource source = files::file_source(fd);
        files::TextFlags flags;
        flags.unicode_file = m_settings.force_unicode;
        std::string& line = m_line;
        line.clear();
        int number = 1;
        bool long_line = false;
        bool long_hit = false;
        std::string head;
        std::vector<search::HitRange> head_hits;
        const std::size_t overlap =
            m_search.stored_bytes().empty() ? 0 : m_search.stored_bytes().size() - 1;
        const auto end_line = [&] {
            if (!long_line) {
                add(matches, number, line);
            } else {
                if (!long_hit && m_search.find_all(searched(line), m_hits)) long_hit = true;
                if (long_hit) matches.entries.push_back({{}, number, head, head_hits});
            }
            line.clear();
            long_line = long_hit = false;
            head.clear();
            head_hits.clear();
            ++number;
        };
        while (true) {
            const int got = files::read_piece(m_reader, source, m_settings, flags, m_piece.data(),
                                              m_piece.size());
            // The reader goes on as bytes where a file of plain ASCII so far turns out not to
            // be UTF-8: the lines before were the same in either form.
            m_lines_utf8 = m_reader.keep_utf8 && (m_reader.utf8 || m_reader.decode_utf16);
            if (got < 0) return utf8 && m_reader.restart_as_bytes ? -1 : 0;
            if (got == 0) {
                if (!line.empty() || long_line) end_line();
                return 1;
            }
            line.append(m_piece.data(), static_cast<std::size_t>(got - 1));
            if (flags.line_end_seen) {
                end_line();
                if (m_list.stop_requested()) return 1;
            } else if (line.size() > kLongLine) {
                const bool hit = m_search.find_all(searched(line), m_hits);
                if (!long_line) {
                    head = std::string(searched(line).substr(0, kEntryTextLimit));
                    head_hits = m_hits;
                }
                long_line = true;
                long_hit = long_hit || hit;
                line.erase(0, line.size() - std::min(overlap, line.size()));
                if (m_list.stop_requested()) return 1;
            }
        }
    }

    search::LineSearch& m_search;
    const files::ReadWriteSettings& m_settings;
    const MatchList& m_list;
    const bool m_raw_scan;
    const bool m_utf8; // the reader narrows UTF-8 files
    // The search is one of UTF-8 texts, and the lines read now hold UTF-8 (else 8-bit bytes).
    const bool m_search_utf8;
    // UTF-8 files are narrowed (not kept as UTF-8 texts): the raw scan can narrow their lines.
    const bool m_narrowed_here;
    std::string m_narrowed; // a raw line narrowed
    bool m_lines_utf8 = true;
    std::string m_utf8_line; // an 8-bit line in UTF-8
    bool m_dos;              // the file's line ends are CR LF
    const bool m_translated; // high bytes go through a character-set table
    files::ReadWriteSettings m_line_settings;
    files::ReaderState m_reader;
    std::vector<char> m_piece;
    std::unique_ptr<char[]> m_raw{new char[kRawSize]};
    std::string m_line;
    std::vector<search::HitRange> m_hits;
    bool m_binary = false; // the last file was passed over as binary
};

// The walks started and not yet joined, so that the end of the program can stop them and
// wait for every thread.
struct StartedWalk {
    std::shared_ptr<MatchList> list;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
};
struct StartedWalks {
    std::mutex mutex;
    std::vector<StartedWalk> walks;
    // A walk nobody waited for ends with the program: stopped, and its threads joined.
    ~StartedWalks() {
        for (StartedWalk& w : walks) {
            w.list->request_stop();
            w.thread.join();
        }
    }
};
StartedWalks g_started;

// A directory of the walk, held open while files found in it wait to be searched: each is
// opened relative to it, so that the kernel looks up one name instead of the whole path.
class OpenDirectory {
  public:
    OpenDirectory(const std::string& path, std::atomic<int>& alive)
        : m_fd(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), m_alive(alive) {
        ++m_alive;
    }
    ~OpenDirectory() {
        if (m_fd >= 0) platform::close_quietly(m_fd);
        --m_alive;
    }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    int fd() const { return m_fd; }

  private:
    int m_fd;
    std::atomic<int>& m_alive;
};
// Directories held open at most: beyond them (many small directories queued) files are
// opened by their whole path.
constexpr int kOpenDirectories = 64;

// Files of one directory that follow each other in the walk, handed to the workers
// together: waking a worker for every file would cost more than searching a small one. The
// workers still take the files one at a time, so that a few large ones are searched side by
// side.
struct Batch {
    std::size_t first_index = 0; // the place of its first file in the walk
    std::vector<std::string> paths;
    std::size_t name_offset = 0;              // where the names begin in the paths
    std::unique_ptr<OpenDirectory> directory; // unset: opened by the whole path
    std::size_t taken = 0;                    // files handed to a worker
};
constexpr std::size_t kBatchFiles = 16;

// One find in files: the walk on its own thread, the searches on the workers, the results
// handed to the list in the order the walk found the files.
struct Walk {
    std::shared_ptr<MatchList> list;
    FindInFilesRequest request;
    std::array<bool, 256> word_table{};
    std::vector<std::unique_ptr<search::LineSearch>> searches; // one per worker
    bool raw_scan = false;

    std::mutex mutex;
    std::condition_variable work_ready;
    std::condition_variable room_ready;
    std::deque<std::shared_ptr<Batch>> queue;
    std::size_t queued_files = 0;
    bool walk_done = false;
    std::map<std::size_t, std::optional<FileMatches>> ready;
    // The next file to list; read without the lock by the worker of that file, which alone
    // can move it on.
    std::atomic<std::size_t> next_to_list{0};
    std::atomic<int> open_directories{0};

    void search_one(FileSearcher& searcher, const Batch& batch, std::size_t k,
                    std::optional<FileMatches>& found) {
        if (list->stop_requested()) return;
        const std::string& path = batch.paths[k];
        list->set_progress(path);
        const int at =
            batch.directory && batch.directory->fd() >= 0 ? batch.directory->fd() : AT_FDCWD;
        const char* name = path.c_str() + (at == AT_FDCWD ? 0 : batch.name_offset);
        FileMatches matches;
        if (!searcher.search(at, name, matches)) {
            list->count_unreadable();
            return;
        }
        if (searcher.passed_over_binary()) list->count_binary();
        if (matches.entries.empty()) return;
        matches.path = path;
        // While every file before it is listed, a file's lines go to the list at once.
        if (next_to_list == batch.first_index + k) {
            if (!list->stop_requested()) list->add_file(std::move(matches));
        } else {
            found = std::move(matches);
        }
    }

    // Searches the queued files until the walk is done; with `until_empty` (the walk's own
    // thread when no worker could be made) only until the queue is empty.
    void work(search::LineSearch& line_search, bool until_empty = false) {
        FileSearcher searcher(line_search, request.settings, *list, raw_scan);
        while (true) {
            std::shared_ptr<Batch> batch;
            std::size_t k = 0;
            bool room = false; // the walk, if it waits, may go on
            {
                std::unique_lock lock(mutex);
                if (!until_empty)
                    work_ready.wait(lock, [this] { return !queue.empty() || walk_done; });
                if (queue.empty()) return;
                batch = queue.front();
                k = batch->taken++;
                if (batch->taken == batch->paths.size()) queue.pop_front();
                room = --queued_files == kQueuedFiles / 2;
            }
            if (room) room_ready.notify_one();
            std::optional<FileMatches> found;
            search_one(searcher, *batch, k, found);
            const std::size_t index = batch->first_index + k;
            batch.reset(); // the last worker of a batch closes its directory
            const std::lock_guard lock(mutex);
            ready[index] = std::move(found);
            // The files are listed in walk order, whichever worker finished first.
            for (auto it = ready.find(next_to_list); it != ready.end();
                 it = ready.find(next_to_list)) {
                if (it->second && !list->stop_requested()) list->add_file(std::move(*it->second));
                ready.erase(it);
                ++next_to_list;
            }
        }
    }

    void hand_over(std::shared_ptr<Batch>& batch, bool alone) {
        if (!batch) return;
        if (alone) {
            // No worker: the walk searches the batch itself before it goes on.
            {
                const std::lock_guard lock(mutex);
                queued_files += batch->paths.size();
                queue.push_back(std::move(batch));
            }
            batch.reset();
            work(*searches.front(), true);
            return;
        }
        std::unique_lock lock(mutex);
        // A full queue is let run down to half before the walk goes on: the walk is woken
        // once, not for every file taken.
        if (queued_files >= kQueuedFiles)
            room_ready.wait(lock, [this] { return queued_files <= kQueuedFiles / 2; });
        queued_files += batch->paths.size();
        queue.push_back(std::move(batch));
        lock.unlock();
        // Both workers may take files of it.
        work_ready.notify_all();
        batch.reset();
    }

    void run() {
        std::vector<std::thread> workers;
        workers.reserve(searches.size());
        for (auto& line_search : searches) {
            std::thread worker =
                platform::start_quiet_thread([this, s = line_search.get()] { work(*s); });
            // Without a thread to spare the search goes on with the workers there are.
            if (worker.joinable()) workers.push_back(std::move(worker));
        }
        const bool alone = workers.empty();
        search::FileWalk walk(request.directories, request.file_types, request.subdirectories);
        std::string path;
        std::size_t index = 0;
        std::shared_ptr<Batch> batch;
        const auto stop = [this] { return list->stop_requested(); };
        while (walk.next(path, stop) == search::WalkResult::file) {
            // The walk's paths are full: the directory is the part before the last "/".
            const std::size_t slash = path.rfind('/');
            const std::size_t name_offset = slash + 1;
            if (batch && (batch->paths.size() >= kBatchFiles || batch->name_offset != name_offset ||
                          batch->paths.front().compare(0, slash, path, 0, slash) != 0))
                hand_over(batch, alone);
            if (!batch) {
                batch = std::make_shared<Batch>();
                batch->first_index = index;
                batch->name_offset = name_offset;
                if (open_directories < kOpenDirectories) {
                    batch->directory = std::make_unique<OpenDirectory>(
                        path.substr(0, slash == 0 ? 1 : slash), open_directories);
                }
            }
            batch->paths.push_back(path);
            ++index;
        }
        hand_over(batch, alone);
        {
            const std::lock_guard lock(mutex);
            walk_done = true;
        }
        work_ready.notify_all();
        for (std::thread& worker : workers)
            worker.join();
        list->finish();
    }
};

} // namespace

bool search_file(const std::string& path, search::LineSearch& line_search,
                 const files::ReadWriteSettings& settings, const MatchList& list,
                 FileMatches& matches) {
    FileSearcher searcher(line_search, settings, list, false);
    return searcher.search(AT_FDCWD, path.c_str(), matches);
}

void start_find_in_files(const std::shared_ptr<MatchList>& list, FindInFilesRequest request) {
    auto walk = std::make_shared<Walk>();
    walk->list = list;
    if (request.search.word_table) walk->word_table = *request.search.word_table;
    request.search.word_table = &walk->word_table;
    request.search.interrupted = nullptr;
    int threads = request.threads;
    if (threads <= 0) threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    // The expression is copied here, on the engine's thread, for every worker.
    for (int i = 0; i < threads; ++i) {
        walk->searches.push_back(std::make_unique<search::LineSearch>(request.search));
        // A long line's match can take minutes: closing the list or Esc ends it too.
        walk->searches.back()->set_stop([list] { return list->stop_requested(); });
    }
    walk->raw_scan = raw_scan_allowed(*walk->searches.front(), request.settings);
    request.search.expression = nullptr;
    walk->request = std::move(request);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const std::lock_guard lock(g_started.mutex);
    // Walks that have ended are joined here, so that the list stays short.
    for (auto it = g_started.walks.begin(); it != g_started.walks.end();) {
        if (*it->ended) {
            it->thread.join();
            it = g_started.walks.erase(it);
        } else {
            ++it;
        }
    }
    std::thread thread = platform::start_quiet_thread([walk, ended] {
        walk->run();
        *ended = true;
    });
    if (!thread.joinable()) {
        // No thread to spare: the search runs here, and the list is complete when it returns.
        walk->run();
        return;
    }
    g_started.walks.push_back({list, std::move(thread), ended});
}

void wait_for_find_in_files() {
    std::vector<StartedWalk> walks;
    {
        const std::lock_guard lock(g_started.mutex);
        walks.swap(g_started.walks);
    }
    for (StartedWalk& w : walks)
        w.thread.join();
}

void stop_find_in_files() {
    {
        const std::lock_guard lock(g_started.mutex);
        for (StartedWalk& w : g_started.walks)
            w.list->request_stop();
    }
    wait_for_find_in_files();
}

} // namespace ko::engine
