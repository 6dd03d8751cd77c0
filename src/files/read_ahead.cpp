#include "files/read_ahead.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace ko::files {

ReadAhead::ReadAhead(int fd, std::size_t chunk_size) : m_fd(fd), m_chunk_size(chunk_size) {
    for (Slot& slot : m_slots)
        slot.bytes = std::make_unique<unsigned char[]>(chunk_size);
    // The thread is born with every signal blocked: the stop signals and the emergency save
    // are handled on the main thread.
    sigset_t all;
    sigset_t before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        m_thread = std::thread([this] { produce(); });
        m_threaded = true;
    } catch (const std::system_error&) {
        // No thread: next() reads each chunk itself.
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ReadAhead::~ReadAhead() {
    if (!m_threaded) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ReadAhead::read_chunk(Slot& slot) const {
    std::size_t have = 0;
    slot.error = 0;
    while (have < m_chunk_size) {
        const ssize_t got = ::read(m_fd, slot.bytes.get() + have, m_chunk_size - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // The bytes before the error still count; the error comes with the next chunk.
            if (have == 0) slot.error = errno;
            break;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    slot.got = slot.error != 0 ? -1 : static_cast<std::int64_t>(have);
}

void ReadAhead::produce() {
    for (int index = 0;; index = (index + 1) % kSlots) {
        Slot& slot = m_slots[index];
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || !slot.filled; });
            if (m_stop) return;
        }
        read_chunk(slot);
        const bool last = slot.got <= 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot.filled = true;
        }
        m_changed.notify_all();
        if (last) return; // the end or an error: nothing further is asked for
    }
}

std::int64_t ReadAhead::next(const unsigned char*& bytes) {
    if (m_finished) {
        // The end and an error stay: asking again gives them again.
        bytes = m_slots[m_taken].bytes.get();
        errno = m_final_error;
        return m_final;
    }
    Slot& slot = m_slots[m_next];
    if (!m_threaded) {
        read_chunk(slot);
    } else {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_taken >= 0) {
            m_slots[m_taken].filled = false;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [&] { return slot.filled; });
    }
    m_taken = m_next;
    m_next = (m_next + 1) % kSlots;
    if (slot.got <= 0) {
        m_finished = true;
        m_final = slot.got;
        m_final_error = slot.error;
    }
    bytes = slot.bytes.get();
    if (slot.got < 0) errno = slot.error;
    return slot.got;
}

} // namespace ko::files
