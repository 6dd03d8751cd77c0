#pragma once
// Writing lines to files without ever leaving a damaged file: a save goes to a new file in
// the same directory that is renamed over the old one only when every byte is on disk.

#include <optional>
#include <string>
#include <sys/types.h>

#include "files/text_writer.hpp"
#include "platform/outcome.hpp"

namespace ko::files {

// Writes to a descriptor, retrying interrupted and short writes; the first failure is kept.
class FdSink final : public ByteSink {
  public:
    // With `writeback_step`, the disk is asked to take the bytes written so far each time
    // that many more were written (a save that ends with fsync waits less at its end).
    explicit FdSink(int fd, std::size_t writeback_step = 0)
        : m_fd(fd), m_writeback_step(writeback_step) {}
    bool put(const char* bytes, std::size_t length) override;
    int error() const { return m_error; }

  private:
    int m_fd;
    int m_error = 0;
    std::size_t m_writeback_step;
    std::size_t m_unsubmitted = 0; // bytes written since the last writeback request
};

// What a save must see before it replaces the file.
struct SaveGuard {
    // The stamp the file must still have just before it is replaced (checked under an
    // advisory lock on the file, so that two programs saving it at once do not pass each
    // other); none: not checked.
    std::optional<FileStamp> expected;
    // Write over the file itself, without a new copy (the user agreed to it after a safe save
    // found no room): written from the start, synced, then cut to the new length.
    bool overwrite_in_place = false;
};

// On failure `error` is the errno and the message "Error writing file ..."; both stay empty
// when the file changed on disk.
struct [[nodiscard]] SaveResult : platform::Outcome {
    bool changed_on_disk = false;      // the file no longer had the guard's stamp: not written
    bool fits_in_place = false;        // the safe save found no room, and the new text is not
                                       // longer than the file: it may be written in place
    std::optional<FileStamp> stamp;    // the written file's new stamp (none if not queried); of
                                       // a failed save in place, that of the restored file
    std::int64_t position_counter = 0; // bytes written before options.cursor
    std::string kept_copy;             // a failed in-place write could not put the old
                                       // bytes back: they are in this file
};

// Replaces (or creates) `path` with the range. Regular files are replaced by rename (the
// directory synced after it), keeping their permission bits, owner and group; a symbolic
// link is followed and its target replaced. Devices and other special files, files with
// several hard links, writable files whose owner or group a new file cannot be given, files in a
// directory that cannot be written are written in place, a regular file only after a copy of
// its old bytes was made, which is put back when the write fails. `new_file_mode` gives the
// permission bits of a created file (default 0666 less the umask).
// A regular file is written through a hidden temporary ".NAME.ko-saving-XXXXXX" beside it;
// such files left by saves that were killed are removed first.
SaveResult save_lines(const std::string& path, TextLines& lines, const ReadWriteSettings& settings,
                      const WriteRange& range, const WriteOptions& options,
                      std::optional<mode_t> new_file_mode = std::nullopt,
                      const SaveGuard& guard = {});

// Appends the range to `path` (created when missing). Unless in binary mode, writing starts
// at the first of the Ctrl-Z bytes that end the file (0x1A 0x00 pairs for UTF-16), and those
// are replaced. The UTF-16 header is written only at the start of a file. A failure leaves
// the file as it was.
SaveResult append_lines(const std::string& path, TextLines& lines,
                        const ReadWriteSettings& settings, const WriteRange& range,
                        const WriteOptions& options);

// The whole text written back as its flags say (line_end_seen, unicode_file).
SaveResult save_text(const std::string& path, TextLines& lines, const ReadWriteSettings& settings,
                     const TextFlags& flags, std::optional<mode_t> new_file_mode = std::nullopt,
                     const SaveGuard& guard = {});

} // namespace ko::files
