/*
 * Writes the hex editor's edited bytes whole to a new file and records it in the emergency log so
 * the copy can be offered back later. write_copy_in makes and syncs one copy in a given directory.
 * write_hex_emergency_copy tries the state folder, then the temporary directory, then the current
 * one, and stops at the first that works. It then logs the copy's name with the original's name,
 * working directory, modification time, the copy's size and the stop time.
 */
#include "engine/emergency/hex_emergency_copy.hpp"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "engine/emergency/emergency_save.hpp"
#include "files/emergency_log.hpp"
#include "files/temp_copy.hpp"
#include "hex/held_save.hpp"
#include "platform/atomic_file.hpp"
#include "platform/fd_io.hpp"
#include "platform/user_dirs.hpp"

namespace ko::engine {

namespace {

// Returns the full name, or "" on any failure; a copy that was only partly written, synced or
// closed is removed so it never passes for a saved file.
std::string write_copy_in(const hex::HexEditor& hex, std::string directory) {
    // An empty directory means the current one; the slash makes "/tmp" give "/tmp/koXXXXXX".
    if (directory.empty()) directory = ".";
    if (directory.back() != '/') directory += '/';
    std::string name = directory + "koXXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return {};
    bool saved =
        hex::write_pieces(hex.pieces, hex::piece_source(hex).fd, fd) == 0 && ::fsync(fd) == 0;
    // close runs even after a failed write, so the descriptor is never left open, and its own
    // failure also counts.
    saved = ::close(fd) == 0 && saved;
    // The directory is synced too, so the new name survives a crash before it is reported.
    saved = saved && platform::sync_directory(directory);
    if (!saved) {
        platform::remove_quietly(name.c_str());
        return {};
    }
    return name;
}

} // namespace

std::string write_hex_emergency_copy(const hex::HexEditor& hex) {
    // As the copies of texts: the state folder first, which survives a reboot.
    const std::string state = emergency_state().state_directory.data();
    std::string name;
    // The state folder is made when missing; when that fails, or it is unknown, the temporary
    // directory is tried.
    if (!state.empty() && platform::make_directories(state)) name = write_copy_in(hex, state);
    if (name.empty()) name = write_copy_in(hex, files::temp_directory());
    if (name.empty()) name = write_copy_in(hex, ".");
    if (name.empty()) return name;
    const std::string log = files::emergency_log_path();
    if (log.empty()) return name;
    // Logged with its original, so that opening the file again offers the copy back.
    files::EmergencyRecord record;
    record.copy = name.c_str();
    record.original = hex.file_name.c_str();
    char directory[4096];
    // getcwd gives null when the working directory cannot be read or is longer than the buffer;
    // the record then carries no directory.
    record.original_directory = ::getcwd(directory, sizeof directory);
    struct stat status {};
    // Only an original that can be stat'ed sets original_existed and its modification time.
    if (::stat(hex.file_name.c_str(), &status) == 0) {
        record.original_existed = true;
        record.original_mtime = status.st_mtim;
    }
    if (::stat(name.c_str(), &status) == 0)
        record.copy_size = static_cast<std::uint64_t>(status.st_size);
    ::clock_gettime(CLOCK_REALTIME, &record.stop_time);
    files::append_emergency_log(log.c_str(), record);
    return name;
}

} // namespace ko::engine
