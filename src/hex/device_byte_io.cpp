#include "hex/device_byte_io.hpp"

#include <cstdio>

namespace ko::hex {

ByteSource device_byte_source(platform::DevHandle& handle) {
    return {[&handle](std::int64_t offset, unsigned char* into, std::size_t count) {
        if (platform::dev_seek(handle, offset, SEEK_SET) != offset) return std::int64_t{-1};
        return platform::dev_read(handle, into, count);
    }};
}

PositionedWrite device_byte_writer(platform::DevHandle& handle) {
    return [&handle](std::int64_t offset, std::string_view bytes) {
        if (platform::dev_seek(handle, offset, SEEK_SET) != offset) return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::int64_t n =
                platform::dev_write(handle, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
            // A short write leaves the position after the bytes written, so the rest
            // follows at the right offset.
        }
        return true;
    };
}

} // namespace ko::hex
