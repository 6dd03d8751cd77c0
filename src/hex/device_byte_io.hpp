#pragma once
// The positioned reads and writes of the hex search over an open file or drive.

#include "hex/byte_scan.hpp"
#include "hex/replace_run.hpp"
#include "platform/device.hpp"

namespace ko::hex {

// Reads through `handle`, which must outlive the source; the handle's position moves.
ByteSource device_byte_source(platform::DevHandle& handle);
// Writes all of the bytes at the offset, going on after short writes; false when a seek or
// a write failed.
PositionedWrite device_byte_writer(platform::DevHandle& handle);

} // namespace ko::hex
