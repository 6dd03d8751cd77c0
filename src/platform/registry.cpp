#include "platform/registry.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/fd_io.hpp"
#include "platform/paths.hpp"

namespace ko::platform {

namespace {

enum class [[nodiscard]] ReadResult{ok, missing, failed};

RegFileStamp stamp_from(const struct stat& st) {
    return RegFileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

RegFileStamp stamp_of(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return stamp_from(st);
}

bool same_stamp(const RegFileStamp& a, const RegFileStamp& b) {
    if (a.exists != b.exists) return false;
    if (!a.exists) return true;
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// Reads at most kMaxRegFile bytes of the file. When the file is longer, the line cut in two
// at the limit is dropped, so that no value is taken half.
ReadResult read_file_text(const std::string& file, std::string& text, RegFileStamp& stamp) {
    text.clear();
    stamp = {};
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        platform::close_quietly(fd);
        return ReadResult::failed;
    }
    stamp = stamp_from(st);
    text.resize(kMaxRegFile + 1);
    std::size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            platform::close_quietly(fd);
            text.clear();
            return ReadResult::failed;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    platform::close_quietly(fd);
    if (got > kMaxRegFile) {
        std::size_t last_line_end = text.rfind('\n', kMaxRegFile - 1);
        got = last_line_end == std::string::npos ? 0 : last_line_end + 1;
    }
    text.resize(got);
    return ReadResult::ok;
}

// Brings the image up to date with the file when the file changed since it was read.
void refresh(Registry& reg) {
    if (reg.file.empty()) {
        reg.loaded = true;
        return;
    }
    // Every write replaces the file by a new one, so another program's write shows as a new
    // inode, size or time; only a rewrite of equal size that reuses the inode within one tick
    // of the file-system clock goes unseen until the next change.
    if (reg.loaded && same_stamp(stamp_of(reg.file), reg.stamp)) return;
    std::string text;
    RegFileStamp stamp;
    ReadResult result = read_file_text(reg.file, text, stamp);
    if (result == ReadResult::failed) return; // keep what we know; defaults cover the rest
    reg.image = result == ReadResult::ok ? parse_registry(text) : RegistryImage{};
    reg.stamp = stamp;
    reg.loaded = true;
}

bool make_dirs(const std::string& dir) {
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Applies `change` to the values of the file: under a lock, the file is read afresh, so the
// values another running program stored in the meantime are kept, then written back whole.
template <typename Change> bool update(Registry& reg, Change change) {
    if (reg.file.empty()) {
        refresh(reg);
        change(reg.image);
        return false;
    }
    const std::string target = link_target(reg.file);
    int lock = -1;
    if (make_dirs(directory_of(target))) {
        lock = ::open((target + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A program that hangs while holding the lock must not hang this one too.
        if (lock >= 0 && !lock_exclusive(lock, reg.lock_wait_ms)) {
            platform::close_quietly(lock);
            lock = -1;
        }
    }
    std::string text;
    RegFileStamp stamp;
    ReadResult result = lock >= 0 ? read_file_text(target, text, stamp) : ReadResult::failed;
    if (result == ReadResult::failed) {
        // Never write over a file that could not be read; the value lasts for this run.
        if (lock >= 0) platform::close_quietly(lock);
        refresh(reg);
        change(reg.image);
        return false;
    }
    RegistryImage fresh = result == ReadResult::ok ? parse_registry(text) : RegistryImage{};
    change(fresh);
    bool ok = replace_file_atomically(target, format_registry(fresh), 0600);
    reg.image = std::move(fresh);
    // After a failed write the stamp of the unchanged file keeps the unsaved value in the image.
    reg.stamp = ok ? stamp_of(reg.file) : stamp;
    reg.loaded = true;
    platform::close_quietly(lock);
    return ok;
}

bool absolute_dir(const char* dir) {
    return dir && dir[0] == '/';
}

} // namespace

std::string registry_file_path() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (absolute_dir(config)) return std::string(config) + "/kowin/registry";
    const char* home = std::getenv("HOME");
    if (absolute_dir(home)) return std::string(home) + "/.config/kowin/registry";
    return {};
}

Registry open_registry() {
    return open_registry(registry_file_path());
}

Registry open_registry(std::string file) {
    Registry reg;
    reg.file = std::move(file);
    return reg;
}

bool create_key(Registry& reg, std::string_view key) {
    return create_keys(reg, std::span<const std::string_view>(&key, 1));
}

bool create_keys(Registry& reg, std::span<const std::string_view> keys) {
    bool all = true;
    std::vector<std::string_view> missing;
    refresh(reg);
    for (std::string_view key : keys) {
        if (!valid_key_path(key)) {
            all = false;
        } else if (reg.file.empty() || !reg.stamp.exists || !find_key(reg.image, key)) {
            missing.push_back(key);
        }
    }
    if (missing.empty()) return all;
    const bool stored = update(reg, [&](RegistryImage& image) {
        for (std::string_view key : missing)
            ensure_key(image, key);
    });
    return stored && all;
}

std::optional<RegData> read_value(Registry& reg, std::string_view key, std::string_view name) {
    refresh(reg);
    const RegKey* k = find_key(reg.image, key);
    if (!k) return std::nullopt;
    const RegValue* value = find_value(*k, name);
    if (!value) return std::nullopt;
    return value->data;
}

bool write_values(Registry& reg, std::string_view key, std::span<const RegValue> values) {
    if (!valid_key_path(key)) return false;
    std::vector<RegValue> accepted;
    bool all = true;
    for (const RegValue& value : values) {
        RegValue v = value;
        if (v.name.empty() || v.name.find('\0') != std::string::npos) {
            all = false;
            continue;
        }
        if (v.data.type == REG_SZ) {
            // A string ends at its first NUL, as its readers see it.
            v.data.text.resize(std::strlen(v.data.text.c_str()));
            v.data.number = 0;
            if (v.data.text.size() > kMaxRegString) {
                all = false;
                continue;
            }
        } else if (v.data.type == REG_DWORD) {
            v.data.text.clear();
        } else {
            all = false;
            continue;
        }
        accepted.push_back(std::move(v));
    }
    if (accepted.empty()) return false;
    bool stored = update(reg, [&](RegistryImage& image) {
        RegKey& k = ensure_key(image, key);
        for (const RegValue& v : accepted)
            set_value(k, v);
    });
    return stored && all;
}

bool write_value(Registry& reg, std::string_view key, std::string_view name, const RegData& data) {
    RegValue value{std::string(name), data};
    return write_values(reg, key, std::span<const RegValue>(&value, 1));
}

std::optional<std::uint32_t> read_dword(Registry& reg, std::string_view key,
                                        std::string_view name) {
    std::optional<RegData> data = read_value(reg, key, name);
    if (!data || data->type != REG_DWORD) return std::nullopt;
    return data->number;
}

std::uint32_t read_dword(Registry& reg, std::string_view key, std::string_view name,
                         std::uint32_t fallback) {
    return read_dword(reg, key, name).value_or(fallback);
}

std::string read_string(Registry& reg, std::string_view key, std::string_view name,
                        std::string_view fallback) {
    std::optional<RegData> data = read_value(reg, key, name);
    if (!data || data->type != REG_SZ) return std::string(fallback);
    return data->text;
}

bool write_dword(Registry& reg, std::string_view key, std::string_view name, std::uint32_t value) {
    return write_value(reg, key, name, RegData{REG_DWORD, {}, value});
}

bool write_string(Registry& reg, std::string_view key, std::string_view name,
                  std::string_view value) {
    return write_value(reg, key, name, RegData{REG_SZ, std::string(value), 0});
}

} // namespace ko::platform
