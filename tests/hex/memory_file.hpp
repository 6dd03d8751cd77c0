#pragma once
// A file held in memory behind the positioned read and write callbacks of the hex search,
// with switches to make reads short or fail and writes fail.

#include "hex/byte_scan.hpp"
#include "hex/replace_run.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ko::hex::testing {

struct MemoryFile {
    explicit MemoryFile(std::string contents) : bytes(std::move(contents)) {}

    std::string bytes;
    std::size_t max_read = 0;          // a read returns at most this many bytes; 0 = no cap
    std::int64_t fail_reads_from = -1; // a read at or past this offset fails; −1 = never
    int fail_write_number = 0;         // the n-th write (1-based) fails; 0 = never
    int writes = 0;
    std::vector<std::pair<std::int64_t, std::size_t>> reads; // offset and count asked

    ByteSource source() {
        return {[this](std::int64_t offset, unsigned char* into, std::size_t count) {
            reads.emplace_back(offset, count);
            if (fail_reads_from >= 0 && offset >= fail_reads_from) return std::int64_t{-1};
            if (offset >= static_cast<std::int64_t>(bytes.size())) return std::int64_t{0};
            std::size_t n = std::min(count, bytes.size() - static_cast<std::size_t>(offset));
            if (max_read > 0) n = std::min(n, max_read);
            std::memcpy(into, bytes.data() + offset, n);
            return static_cast<std::int64_t>(n);
        }};
    }

    PositionedWrite writer() {
        return [this](std::int64_t offset, std::string_view data) {
            ++writes;
            if (writes == fail_write_number) return false;
            bytes.replace(static_cast<std::size_t>(offset), data.size(), data);
            return true;
        };
    }
};

} // namespace ko::hex::testing
