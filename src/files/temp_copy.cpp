/*
 * Writes a whole text to a new temporary file and reports its name and the bytes written before
 * the cursor, or an error code and message. create_temp_copy tries the given directory (the
 * current one when empty), then the current directory once more. write_temp makes the file with
 * mkstemp, encodes the lines through its descriptor, and removes the file again on any encode or
 * close error.
 */
#include "files/temp_copy.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/file_messages.hpp"
#include "files/file_saving.hpp"
#include "platform/fd_io.hpp"

namespace ko::files {
namespace {

// Writes the text through the descriptor mkstemp returned, so nobody can swap the name.
int write_temp(const std::string& template_name, std::string& name, TextLines& lines,
               const ReadWriteSettings& settings, const TextFlags& flags,
               ko::storage::Position cursor, std::int64_t& position_counter) {
    name = template_name;
    // mkstemp replaces the XXXXXX in name's own buffer, so afterwards name holds the real file
    // name.
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        name.clear();
        return errno;
    }
    FdSink sink(fd);
    WriteOptions options = whole_text_options(flags);
    options.cursor = cursor;
    WriteStats stats;
    int error = 0;
    // An encode failure without a sink error still gives EIO, so the result never reads as
    // success.
    if (encode_lines(lines, whole_text(), settings, options, sink, &stats) != 0)
        error = sink.error() ? sink.error() : EIO;
    // A close error counts only when nothing failed before it.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        platform::remove_quietly(name.c_str());
        name.clear();
        return error;
    }
    position_counter = stats.position_counter;
    return 0;
}

} // namespace

std::string temp_directory() {
    for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/tmp";
}

TempCopyResult create_temp_copy(TextLines& lines, const ReadWriteSettings& settings,
                                const TextFlags& flags, const std::string& directory,
                                ko::storage::Position cursor) {
    TempCopyResult result;
    std::string dir = directory.empty() ? std::string(".") : directory;
    // "dir" and "dir/" both give "dir/koXXXXXX".
    if (dir.back() != '/') dir += '/';
    result.error = write_temp(dir + "koXXXXXX", result.name, lines, settings, flags, cursor,
                              result.position_counter);
    if (result.error != 0)
        result.error = write_temp("koXXXXXX", result.name, lines, settings, flags, cursor,
                                  result.position_counter);
    if (result.error != 0) result.message = std::string(kTempFileFailed);
    return result;
}

} // namespace ko::files
