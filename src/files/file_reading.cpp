#include "files/file_reading.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/charset_conversion.hpp"
#include "files/file_identity.hpp"
#include "files/file_messages.hpp"
#include "platform/device.hpp"
#include "platform/device_names.hpp"
#include "platform/fd_io.hpp"
#include "platform/utf8_validation.hpp"

namespace ko::files {
namespace {

// Smaller files are read in less time than a first screen takes to draw.
constexpr off_t kEarlyViewBytes = 1 << 20;

// A file or a disk drive opened for reading.
struct OpenSource {
    int fd = -1;
    ko::platform::DevHandle device;
    bool is_device = false;

    bool open(const std::string& path, int& error) {
        is_device = ko::platform::is_device_name(path);
        if (!is_device) {
            fd = open_text_file(path, error);
            return fd >= 0;
        }
        device = ko::platform::dev_open(path.c_str(), O_RDONLY);
        error = ko::platform::is_open(device) ? 0 : errno;
        return error == 0;
    }
    ReadSource source() { return is_device ? device_source(device) : file_source(fd); }
    // Reading descriptors lose nothing when their close fails.
    void close() {
        if (is_device)
            ko::platform::dev_close(device);
        else if (fd >= 0)
            platform::close_quietly(fd);
    }
};

// How a text is written back; an insertion keeps the text's own, whatever the inserted
// source was.
struct WrittenForm {
    explicit WrittenForm(const TextFlags& flags)
        : line_end_seen(flags.line_end_seen), unicode_file(flags.unicode_file),
          line_ends(flags.line_ends), utf8_file(flags.utf8_file), utf8_bom(flags.utf8_bom),
          utf8_text(flags.utf8_text), utf16_big_endian(flags.utf16_big_endian) {}
    void restore(TextFlags& flags) const {
        flags.line_end_seen = line_end_seen;
        flags.unicode_file = unicode_file;
        flags.line_ends = line_ends;
        flags.utf8_file = utf8_file;
        flags.utf8_bom = utf8_bom;
        flags.utf8_text = utf8_text;
        flags.utf16_big_endian = utf16_big_endian;
    }
    bool line_end_seen;
    bool unicode_file;
    LineEnds line_ends;
    bool utf8_file;
    bool utf8_bom;
    bool utf8_text;
    bool utf16_big_endian;
};

// The first bytes looked at for a character set's guess.
constexpr std::size_t kCharsetProbe = 256 << 10;

// Whether a file of these first bytes (the whole file when `whole`) is one the reader takes
// as it always did: UTF-8, UTF-16 with its mark, data with a NUL byte.
bool read_as_before(std::string_view head, bool whole) {
    if (head.size() >= 2 &&
        ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF')))
        return true;
    if (std::memchr(head.data(), 0, head.size()) != nullptr) return true;
    if (!whole) {
        // A read that stopped inside a character judges the lines in front of it.
        const std::size_t last_end = head.rfind('\n');
        if (last_end != std::string_view::npos) head = head.substr(0, last_end + 1);
    }
    bool beyond_ascii = false;
    return ko::platform::utf8_well_formed(reinterpret_cast<const unsigned char*>(head.data()),
                                          head.size(), beyond_ascii);
}

// A file in another character set: its text as UTF-8 in an anonymous file that the reader
// takes as a UTF-8 file, or −1 when it is read as before. The set is the one asked for, else a
// confident guess for a file that is not UTF-8. One whose bytes would not come back the same
// from the UTF-8 is read as before too, as an 8-bit text (`eight_bit`), and `message` says so.
int decoded_copy(int fd, const ReadWriteSettings& settings, std::string& charset, bool& eight_bit,
                 std::string& message) {
    charset.clear();
    eight_bit = false;
    if (!settings.utf8_texts || !settings.detect_utf8 || settings.binary_mode ||
        settings.force_unicode || settings.oem_file || settings.oem_to_ansi || settings.ansi_to_oem)
        return -1;
    std::string wanted = settings.charset;
    if (is_utf8_name(wanted)) return -1; // named: no guess
    std::string bytes;
    if (wanted.empty()) {
        std::string head(kCharsetProbe, '\0');
        ssize_t got;
        do {
            got = ::pread(fd, head.data(), head.size(), 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return -1;
        head.resize(static_cast<std::size_t>(got));
        const bool whole = head.size() < kCharsetProbe;
        if (read_as_before(head, whole)) return -1;
        wanted = detect_charset(head);
        if (wanted.empty()) return -1;
        if (whole) bytes = std::move(head);
    }
    if (bytes.empty()) {
        if (::lseek(fd, 0, SEEK_SET) != 0 || !ko::platform::read_all(fd, bytes) ||
            ::lseek(fd, 0, SEEK_SET) != 0) {
            ::lseek(fd, 0, SEEK_SET);
            return -1; // the reader meets the error and says it
        }
    }
    std::string utf8;
    if (!charset_round_trips(bytes, wanted, utf8)) {
        eight_bit = true;
        message = "Not every byte would come back the same in " + wanted + ": read as 8-bit";
        return -1;
    }
    const int copy = ::memfd_create("charset", MFD_CLOEXEC);
    if (copy < 0) return -1;
    if (!ko::platform::write_all(copy, utf8) || ::lseek(copy, 0, SEEK_SET) != 0) {
        ko::platform::close_quietly(copy);
        return -1;
    }
    charset = wanted;
    return copy;
}

} // namespace

int open_text_file(const std::string& path, int& error) {
    error = 0;
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; it is cleared again
    // for the regular files that pass.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        platform::close_quietly(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularError;
        platform::close_quietly(fd);
        return -1;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        error = errno;
        platform::close_quietly(fd);
        return -1;
    }
    return fd;
}

ReadFileResult read_text_file(const std::string& path, TextLines& lines,
                              const ReadWriteSettings& settings, TextFlags& flags,
                              const EarlyView* early_view) {
    ReadFileResult result;
    flags.line_end_seen = true;
    flags.unicode_file = settings.force_unicode;
    flags.all_ansi = true;
    flags.line_ends = LineEnds::Setting;
    flags.utf8_file = false;
    flags.utf8_bom = false;
    // A new file is a UTF-8 text where ASCII files are.
    flags.utf8_text = settings.utf8_texts && settings.ascii_utf8;
    flags.utf16_big_endian = false;
    flags.read_only = false;
    flags.binary_file = false;
    flags.charset =
        flags.utf8_text && !is_utf8_name(settings.charset) ? settings.charset : std::string();
    flags.stamp.reset();

    OpenSource opened;
    if (!opened.open(path, result.error)) {
        result.missing = result.error == ENOENT;
        result.message = open_error_message(path, result.error);
        if (!result.missing) flags.read_only = true;
        if (lines.count() == 0) lines.insert_line(1, "");
        return result;
    }
    LoadRequest request;
    if (opened.is_device) {
        // A disk counts as existing and writable; it has no file time to compare.
        flags.read_only = opened.device.read_only;
    } else {
        struct stat st {};
        if (::fstat(opened.fd, &st) == 0) {
            flags.stamp = stamp_of(st);
            if (st.st_size >= kEarlyViewBytes) request.early_view = early_view;
        }
        flags.read_only = !is_writable(path);
    }
    ReadSource source = opened.source();
    std::string charset;
    std::string charset_message;
    bool eight_bit = false;
    const int decoded =
        opened.is_device ? -1
                         : decoded_copy(opened.fd, settings, charset, eight_bit, charset_message);
    flags.charset.clear();
    if (decoded >= 0) {
        ReadSource copy = file_source(decoded);
        result.load = load_text(lines, copy, settings, flags, request);
        platform::close_quietly(decoded);
        if (flags.utf8_text) flags.charset = charset;
    } else if (eight_bit) {
        ReadWriteSettings as_bytes = settings;
        as_bytes.detect_utf8 = false;
        result.load = load_text(lines, source, as_bytes, flags, request);
    } else {
        result.load = load_text(lines, source, settings, flags, request);
    }
    opened.close();
    if (result.load.error != 0) {
        result.error = result.load.error;
        result.message = open_error_message(path, result.error);
        flags.read_only = true;
        flags.charset.clear();
        flags.stamp.reset();
        flags.line_end_seen = true;
        if (lines.count() == 0) lines.insert_line(1, "");
        return result;
    }
    result.message = load_outcome_message(true, settings.edit_allowed, result.load.tabs_converted,
                                          settings.keep_tabs, flags.unicode_file, flags.all_ansi);
    if (!charset_message.empty()) result.message = charset_message;
    return result;
}

ReadFileResult insert_text_file(const std::string& path, TextLines& lines,
                                const ReadWriteSettings& settings, TextFlags& flags,
                                const LoadRequest& request) {
    ReadFileResult result;
    const WrittenForm form(flags);
    OpenSource opened;
    if (!opened.open(path, result.error)) {
        result.message = open_error_message(path, result.error);
        return result;
    }
    // The inserted file decides for itself whether it is UTF-16; the text's own flag would
    // narrow an 8-bit file a second time.
    flags.unicode_file = settings.force_unicode;
    ReadSource source = opened.source();
    LoadRequest file_request = request;
    file_request.from_clipboard = false;
    result.load = load_text(lines, source, settings, flags, file_request);
    opened.close();
    const bool inserted_unicode = flags.unicode_file;
    form.restore(flags);
    // The characters of a UTF-8 file that were kept as bytes would be written back as
    // other characters into a UTF-8 text: the save asks first.
    if (flags.utf8_file && result.load.wide_utf8) flags.all_ansi = false;
    if (result.load.error != 0) {
        result.error = result.load.error;
        result.message = open_error_message(path, result.error);
        return result;
    }
    result.message = load_outcome_message(true, settings.edit_allowed, result.load.tabs_converted,
                                          settings.keep_tabs, inserted_unicode, flags.all_ansi);
    return result;
}

LoadResult insert_text_memory(const char* bytes, std::size_t length, TextLines& lines,
                              const ReadWriteSettings& settings, TextFlags& flags,
                              LoadRequest request) {
    const WrittenForm form(flags);
    ReadSource source = memory_source(bytes, length);
    request.from_clipboard = true;
    LoadResult result = load_text(lines, source, settings, flags, request);
    form.restore(flags);
    return result;
}

RereadResult reread_temp_copy(const std::string& temp_name, TextLines& fresh,
                              const ReadWriteSettings& settings, TextFlags& flags,
                              std::int64_t hex_offset) {
    RereadResult result;
    const bool line_end_seen = flags.line_end_seen;
    const bool unicode_file = flags.unicode_file;
    int error = 0;
    int fd = open_text_file(temp_name, error);
    if (fd < 0) {
        result.status = 6;
        result.message = "Temporary file could not be opened. Original file is reedited.";
        return result;
    }
    ReadSource source = file_source(fd);
    LoadRequest request;
    request.search_limit = hex_offset;
    LoadResult load = load_text(fresh, source, settings, flags, request);
    platform::close_quietly(fd);
    flags.line_end_seen = line_end_seen;
    flags.unicode_file = unicode_file;
    if (load.error != 0) {
        result.status = 5;
        result.message = "Temporary file could not be read: \"" + temp_name + "\" kept";
        return result;
    }
    platform::remove_quietly(temp_name.c_str());
    result.found = load.found;
    result.position = load.found_position;
    return result;
}

} // namespace ko::files
