// libFuzzer entry for the text reader and writer. Build, for example:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I src
//       tests/files/fuzz/text_reader_fuzz.cpp src/files/text_reader.cpp src/files/text_writer.cpp
//       src/files/charset_tables.cpp src/platform/device.cpp src/platform/device_names.cpp
//       -o text_reader_fuzz
// The first two bytes choose the read settings, the rest is the file. Any file must load
// without a crash; in binary mode, and in text mode without trimming for files that avoid the
// documented exceptions, the text written back must be the file again, also with the line
// ends and UTF-8 detected.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/text_reader.hpp"
#include "files/text_writer.hpp"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ko::files;
    if (size < 2) return 0;
    const std::uint8_t a = data[0];
    const std::uint8_t b = data[1];
    data += 2;
    size -= 2;

    ReadWriteSettings settings;
    settings.eol_string = (a & 1) ? "\n" : "\r\n";
    settings.binary_mode = (a & 2) != 0;
    settings.keep_tabs = (a & 4) != 0;
    settings.interpret_tabs = (a & 8) != 0;
    settings.trim_trailing = (a & 16) != 0;
    settings.escape_display = (a & 32) ? 1 : 2;
    settings.delete_escapes = (a & 64) != 0;
    settings.oem_file = (a & 128) != 0;
    settings.tab_spacing = b % 10; // 0 must not divide by zero
    const bool translate = (b & 0x80) != 0;
    if (translate) settings.eol_translations[(b >> 4) % kEolTranslationCount] = true;
    settings.force_unicode = (b & 0x10) != 0 && (b & 0x20) != 0;
    settings.detect_line_ends = (b & 0x40) != 0;
    settings.detect_utf8 = (b & 0x08) != 0;

    int fd = ::memfd_create("ko_fuzz", 0);
    if (fd < 0) return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    ::lseek(fd, 0, SEEK_SET);
    VectorLines lines;
    TextFlags flags;
    flags.unicode_file = settings.force_unicode;
    ReadSource source = file_source(fd);
    LoadResult result = load_text(lines, source, settings, flags, LoadRequest{});
    ::close(fd);
    check(result.error == 0);
    check(lines.count() >= 1);

    const std::string file(reinterpret_cast<const char*>(data), size);
    const bool plain_binary = settings.binary_mode && !translate && !settings.force_unicode &&
                              !settings.keep_tabs && !settings.interpret_tabs &&
                              !settings.trim_trailing && !settings.delete_escapes;
    if (plain_binary) {
        StringSink sink;
        check(encode_lines(lines, whole_text(), settings, whole_text_options(flags), sink) == 0);
        check(sink.text == file);
    }
    // Whatever line ends and characters were detected, a text file comes back unchanged
    // when it avoids the documented exceptions (a final Ctrl-Z, a UTF-16 header, trailing
    // blanks, tabs turned into blanks, deleted escapes).
    const bool detected_round_trip =
        settings.detect_line_ends && !settings.binary_mode && !translate &&
        !settings.force_unicode && !settings.trim_trailing && !settings.delete_escapes &&
        settings.keep_tabs == settings.interpret_tabs && (file.empty() || file.back() != 0x1A) &&
        !(file.size() >= 2 && file[0] == '\xff' && file[1] == '\xfe');
    if (detected_round_trip) {
        StringSink sink;
        check(encode_lines(lines, whole_text(), settings, whole_text_options(flags), sink) == 0);
        check(sink.text == file);
    }
    return 0;
}
