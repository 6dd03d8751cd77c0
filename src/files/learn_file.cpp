/*
 * Converts between the learn buffer's 16-bit items and the bytes of a learn file, and reads and
 * writes such files. Items are stored little-endian, two bytes each. A character beyond
 * Windows-1252 is split into a high and a low item and joined back by learn_character_at.
 * has_learn_file_shape checks raw bytes against the values these encodings produce.
 * read_learn_file refuses non-regular, oversized or empty files before decoding, and
 * write_learn_file syncs a regular file and removes it when any step fails.
 */
#include "files/learn_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/file_messages.hpp"
#include "platform/fd_io.hpp"
#include "platform/text_fit.hpp"

namespace ko::files {

std::array<std::int16_t, 2> learn_character_items(char32_t ch) {
    // For U+20AC: high 0x0E00 + 0x2 = 0x0E02, low 0x1000 + 0x0AC = 0x10AC.
    return {static_cast<std::int16_t>(kLearnCharacterHigh + static_cast<int>(ch >> 12)),
            static_cast<std::int16_t>(kLearnCharacterLow + static_cast<int>(ch & 0xFFF))};
}

long learn_character_at(const std::vector<std::int16_t>& items, std::size_t i) {
    if (i + 1 >= items.size()) return -1;
    const int high = items[i] - kLearnCharacterHigh;
    const int low = items[i + 1] - kLearnCharacterLow;
    // high up to 0x10F covers code points up to 0x10FFFF; the pair 0x0E02, 0x10AC gives 2 << 12 |
    // 0xAC = 0x20AC.
    if (high < 0 || high > 0x10F || low < 0 || low > 0xFFF) return -1;
    return static_cast<long>(high) << 12 | low;
}

std::string encode_learn_items(const std::vector<std::int16_t>& items) {
    std::string bytes;
    bytes.reserve(items.size() * 2);
    for (const std::int16_t item : items) {
        // The unsigned cast splits a negative item (a command) into its two's-complement bytes: −3
        // is 0xFFFD, written FD FF.
        const auto value = static_cast<std::uint16_t>(item);
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    }
    return bytes;
}

std::vector<std::int16_t> decode_learn_items(std::string_view bytes) {
    // Integer division leaves a trailing odd byte out.
    std::vector<std::int16_t> items(bytes.size() / 2);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        items[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }
    return items;
}

bool has_learn_file_shape(std::string_view bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
    for (std::size_t i = 1; i < bytes.size(); i += 2) {
        const auto high = static_cast<unsigned char>(bytes[i]);
        if (high == 0x00 || high == 0xFE || high == 0xFF) continue;
        // The first item of a character's pair, followed by its second.
        if ((high != 0x0E && high != 0x0F) || i + 2 >= bytes.size()) return false;
        const auto next = static_cast<unsigned char>(bytes[i + 2]);
        if (next < 0x10 || next > 0x1F) return false;
        // Passes over the pair's second item; with the loop's own step, i then lands on the high
        // byte of the item after the pair.
        i += 2;
    }
    return true;
}

bool learn_items_only_type(const std::vector<std::int16_t>& items) {
    return !items.empty() &&
           std::none_of(items.begin(), items.end(), [](std::int16_t item) { return item < 0; });
}

LearnFileRead read_learn_file(const std::string& path) {
    LearnFileRead result;
    // O_NONBLOCK: a FIFO without a writer must not hang the open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const auto refuse = [&result](int error, std::string message) {
        result.error = error;
        result.message = std::move(message);
        return result;
    };
    if (fd < 0) return refuse(errno, open_error_message(path, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        platform::close_quietly(fd);
        return refuse(error, open_error_message(path, error));
    }
    if (!S_ISREG(st.st_mode)) {
        platform::close_quietly(fd);
        // A directory gets EISDIR and anything else kNotRegularError, so the two messages differ.
        const int error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularError;
        return refuse(error, open_error_message(path, error));
    }
    std::string bytes;
    // The size is not trusted: the read stops at the limit even when the file grows.
    const bool read = platform::read_all(fd, bytes, kMaxLearnFileBytes);
    // errno is taken before close_quietly, so the read's error is the one reported.
    const int error = errno;
    platform::close_quietly(fd);
    if (!read) {
        // A failed read that reached the limit is reported as too large rather than as an I/O
        // error.
        if (bytes.size() >= kMaxLearnFileBytes)
            return refuse(EFBIG, platform::format_name("Learn file \"%-.50s\" is too large", path));
        // When the failure left errno at 0, EIO is reported.
        return refuse(error != 0 ? error : EIO, open_error_message(path, error));
    }
    // A one-byte file holds no whole item, so it is refused as empty too.
    if (bytes.size() < 2)
        return refuse(ENODATA, platform::format_name("Learn file \"%-.56s\" is empty", path));
    result.items = decode_learn_items(bytes);
    result.odd_byte = bytes.size() % 2 != 0;
    return result;
}

platform::Outcome write_learn_file(const std::string& path,
                                   const std::vector<std::int16_t>& items) {
    // O_NONBLOCK makes opening a FIFO with no reader fail at once instead of waiting.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        const int error = errno;
        return platform::failure(error, write_error_message("writing", path, error));
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const std::string bytes = encode_learn_items(items);
    bool written = platform::write_all(fd, bytes);
    int error = written ? 0 : errno;
    // Only a regular file is synced. A device or FIFO is written without a sync, and on failure it
    // is not removed below.
    if (written && regular && ::fsync(fd) != 0) {
        written = false;
        error = errno;
    }
    // A close error counts only when everything before it worked, so the first error is the one
    // kept.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) return {};
    if (regular) platform::remove_quietly(path.c_str());
    return platform::failure(error != 0 ? error : EIO, write_error_message("writing", path, error));
}

} // namespace ko::files
