#pragma once
// Reads a file ahead on a thread of its own, a chunk at a time, so that copying its bytes out
// of the system's cache overlaps with the work on the chunks before. The chunks come in file
// order; a read error comes in its place among them. Without a thread to spare the chunks are
// read when they are asked for.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ko::files {

class ReadAhead {
  public:
    // Reads `fd` from its current offset in chunks of `chunk_size` bytes.
    ReadAhead(int fd, std::size_t chunk_size);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk: its bytes (valid until the next call) and their count; 0 at the end of
    // the file, −1 with errno set on a read error.
    std::int64_t next(const unsigned char*& bytes);

  private:
    static constexpr int kSlots = 8;
    struct Slot {
        std::unique_ptr<unsigned char[]> bytes;
        std::int64_t got = 0;
        int error = 0;
        bool filled = false;
    };

    void produce();
    // Fills `slot` with one chunk, reading until it is full or the file ends.
    void read_chunk(Slot& slot) const;

    int m_fd;
    std::size_t m_chunk_size;
    Slot m_slots[kSlots];
    int m_taken = -1; // the slot handed out last, given back at the next call
    int m_next = 0;   // the slot the next call hands out
    bool m_stop = false;
    bool m_threaded = false;
    bool m_finished = false; // the end or an error was handed out
    std::int64_t m_final = 0;
    int m_final_error = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

} // namespace ko::files
