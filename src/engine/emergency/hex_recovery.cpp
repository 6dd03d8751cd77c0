/*
 * Offers, when the hex editor opens a file, the newest emergency copy the log holds for it, and
 * can recover, delete or ignore that copy. offer_hex_recovery filters out files it does not apply
 * to and asks the question. When a report service is installed, it only names the copy instead of
 * asking. recover reads the whole copy into memory and makes it the editor's entire held content.
 */
#include "engine/emergency/hex_recovery.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include "engine/files/cmd_file.hpp"
#include "engine/screen/host.hpp"
#include "files/emergency_log.hpp"
#include "hex/hex_edits.hpp"
#include "hex/hex_ui.hpp"
#include "platform/device.hpp"

namespace ko::engine {

namespace {

void recover(hex::HexEditor& hex, const files::EmergencyEntry& entry) {
    // Opened at its end, so tellg gives the size; an open that fails leaves size at -1.
    std::ifstream in(entry.copy, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0) {
        hex.ui->message("Unable to read \"" + entry.copy + "\"");
        hex.ui->beep();
        return;
    }
    // kLargestHexRecovery is 64u << 20 = 67108864 bytes; a copy one byte larger is refused before
    // anything is read.
    if (static_cast<std::uint64_t>(size) > kLargestHexRecovery) {
        hex.ui->message("Copy too large to take in: open \"" + entry.copy + "\" itself");
        hex.ui->beep();
        return;
    }
    // A drive or an image of fixed size cannot take other bytes than its own: says so.
    if (!hex::hold_pieces(hex)) return;
    in.seekg(0);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A short read, for example when the copy shrank after tellg, stops before the pieces are
    // touched.
    if (bytes.size() != static_cast<std::size_t>(size)) {
        hex.ui->message("Unable to read \"" + entry.copy + "\"");
        hex.ui->beep();
        return;
    }
    // Erase and insert together replace the whole content. The checks skip a zero-length erase or
    // insert, so an empty copy leaves an empty file.
    if (hex.pieces.size() > 0) hex.pieces.erase(0, hex.pieces.size());
    if (!bytes.empty()) hex.pieces.insert(0, bytes);
    hex::show_edited(hex, 0, 0);
    hex.ui->message("File recovered from \"" + entry.copy + "\"");
}

} // namespace

void offer_hex_recovery(hex::HexEditor& hex) {
    // Files held as text, unnamed files and devices get no offer.
    if (hex.held_as_text || hex.file_name.empty() || platform::is_device(hex.handle)) return;
    const std::string log = files::emergency_log_path();
    if (log.empty()) return;
    const std::optional<files::EmergencyEntry> entry =
        files::newer_copy_of(files::emergency_copies_present(log), hex.file_name);
    if (!entry) return;
    const std::optional<timespec> when = files::copy_time(*entry);
    const std::string date = when ? files::emergency_date_text(*when) : "an unknown date";
    // Where a report service is installed, the copy is only named and nobody is asked.
    if (auto name_copy = file_commands().name_newer_copy) {
        name_copy("A copy of " + hex.file_name + " saved when the program was stopped on " + date +
                  " exists: " + entry->copy);
        return;
    }
    const std::size_t slash = hex.file_name.find_last_of('/');
    const std::string shown =
        slash == std::string::npos ? hex.file_name : hex.file_name.substr(slash + 1);
    const std::string head = "Copy of " + shown + " (stop " + date + "): ";
    // A file that may not be changed cannot take the copy's bytes.
    const char answer = hex.edit_allowed
                            ? ask_letter(head + "Recover, Delete or Ignore (R/D/I)?", "RDI")
                            : ask_letter(head + "Delete or Ignore (D/I)?", "DI");
    switch (answer) {
    case 'R':
        recover(hex, *entry);
        break;
    case 'D':
        if (files::delete_emergency_copy(log, entry->copy)) {
            hex.ui->message("Copy \"" + entry->copy + "\" deleted");
        } else {
            hex.ui->message("Unable to delete \"" + entry->copy + "\"");
            hex.ui->beep();
        }
        break;
    // 'I' and any other answer leave the copy and its log line in place.
    default:
        break;
    }
}

} // namespace ko::engine
