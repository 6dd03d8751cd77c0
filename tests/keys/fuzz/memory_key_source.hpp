#pragma once
// A key source over bytes in memory: each byte a key of its own unless it continues a
// sequence, the way a terminal delivers a burst of input.
#include <cstddef>
#include <string_view>

#include "keys/key_source.hpp"

namespace ko::keys::fuzz {

class MemoryKeySource final : public KeySource {
  public:
    explicit MemoryKeySource(std::string_view bytes) : m_bytes(bytes) {}
    RawRead read_first(int, bool) override { return next(); }
    RawRead read_next() override {
        const RawRead r = next();
        return r.kind == RawRead::byte ? r : RawRead{RawRead::key_end, 0, false};
    }
    bool key_waiting() override { return m_pos < m_bytes.size(); }
    bool discard_waiting_keys() override {
        m_pos = m_bytes.size();
        return false;
    }
    bool wait_for_key() override { return m_pos < m_bytes.size(); }
    bool done() const { return m_pos >= m_bytes.size(); }

  private:
    RawRead next() {
        if (m_pos >= m_bytes.size()) return {};
        const unsigned char c = static_cast<unsigned char>(m_bytes[m_pos++]);
        return {RawRead::byte, c == 0 ? 255 : c, false};
    }
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

} // namespace ko::keys::fuzz
