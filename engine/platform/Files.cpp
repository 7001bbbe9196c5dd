/*
 * Reads, replaces, renames and deletes files through POSIX calls and std::filesystem, and holds
 * the data directory's path. Paths are used as given: the data directory is not prepended to them.
 * Failures come back as false or an empty optional, with a message in the caller's error string
 * where the function takes one. ReadBytes and WriteAtomic ask a shared hook before certain system
 * calls, so a failure can be forced at that step. WriteAtomic, Rename, Remove and ClearDirectory
 * call persist after their changes, which matters only in the browser.
 */
#include "engine/platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace fs = std::filesystem;

namespace {
std::string dataDir = ".";
Files::IoFaultHook ioFaultHook = nullptr;

// True when the test seam fails this step; errno is then set to its code.
bool step(const char* name)
{
    if (!ioFaultHook) return false;
    // Zero lets the real call go ahead. Any other code lands in errno, so the caller's strerror
    // message reads as if the system call itself had failed.
    const int code = ioFaultHook(name);
    if (code == 0) return false;
    errno = code;
    return true;
}

// In the browser the data dir is in memory; the page copies it to persistent storage after each change.
void persist()
{
#ifdef __EMSCRIPTEN__
    EM_ASM({ if (Module.persistData) Module.persistData(); });
#endif
}

void setError(std::string* error, const std::string& what)
{
    if (error) *error = what;
}
}  // namespace

namespace Files {
const std::string& DataDir() { return dataDir; }

// Trailing slashes are dropped, so "saves//" is kept as "saves"; the size check leaves the root
// "/" whole.
void SetDataDir(const std::string& dir)
{
    dataDir = dir;
    while (dataDir.size() > 1 && dataDir.back() == '/') dataDir.pop_back();
}

bool Exists(const std::string& path)
{
    // The error_code overload does not throw on a file system error; such a path counts as absent.
    std::error_code ec;
    return fs::exists(path, ec);
}

bool IsDirectory(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool MakeDirs(const std::string& path, std::string* error)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // Success is judged by the directory being there, because create_directories also returns
    // false when it already existed.
    if (fs::is_directory(path)) return true;
    setError(error, "cannot create directory " + path + ": " + ec.message());
    return false;
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path, std::string* error, std::size_t maxBytes)
{
    auto failed = [&](const std::string& what) -> std::optional<std::vector<std::uint8_t>> {
        setError(error, "cannot read " + path + ": " + what);
        return std::nullopt;
    };
    // Non-blocking, so a FIFO does not wait for a writer; it is refused below.
    const int fd = step("read") ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return failed(std::strerror(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return failed("it is a directory, not a file");
    if (!S_ISREG(st.st_mode)) return failed("it is not a regular file");
    // Checked before the reserve below, so an oversized file is refused before memory is taken for
    // it.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return failed("it is " + std::to_string(st.st_size) + " bytes, over the limit of " + std::to_string(maxBytes));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    // Read to the end: the file may have changed since fstat.
    std::uint8_t chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(std::strerror(errno));
        }
        if (n == 0) break;
        // With a limit of 20000, chunks of 16384 and 3616 bytes just fit; one more byte fails the
        // read.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes)
            return failed("it grew past the limit of " + std::to_string(maxBytes) + " bytes");
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

std::optional<std::string> ReadText(const std::string& path, std::string* error, std::size_t maxBytes)
{
    auto bytes = ReadBytes(path, error, maxBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The temporary file sits beside its target, since rename cannot cross file systems.
std::string TempPathFor(const std::string& path) { return path + ".tmp"; }

void SetIoFaultHook(IoFaultHook hook) { ioFaultHook = hook; }

bool WriteAtomic(const std::string& path, const void* data, std::size_t size, std::string* error)
{
    const std::string temp = TempPathFor(path);
    // A leftover from a killed run, or a link planted there: never write through it.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
        setError(error, "cannot remove the stale " + temp + ": " + std::strerror(errno));
        return false;
    }
    // O_EXCL makes the open fail if something has reappeared under the name since the unlink.
    int fd = step("open") ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, "cannot create " + temp + ": " + std::strerror(errno));
        return false;
    }
    auto abandon = [&](const char* what) {
        // close and unlink may overwrite errno, so the cause is saved first.
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        setError(error, std::string("cannot ") + what + " " + temp + ": " + std::strerror(saved));
        return false;
    };
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < size) {
        ssize_t n = step("write") ? -1 : ::write(fd, bytes + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("write");
        }
        // A write may take fewer bytes than asked: if 4096 of 10000 go out, the next call starts
        // at offset 4096 with 5904 left.
        written += static_cast<std::size_t>(n);
    }
    // Contents must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (step("fsync") || ::fsync(fd) != 0) return abandon("flush");
    // Does not go through abandon, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        setError(error, "cannot close " + temp + ": " + std::strerror(saved));
        return false;
    }
    if (step("rename") || std::rename(temp.c_str(), path.c_str()) != 0) {
        setError(error, "cannot replace " + path + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // Without this a power cut could bring back the old directory entry.
    const std::string dir = fs::path(path).parent_path().string();
    const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new contents are already under the final name here, so this false, unlike the earlier
    // ones, does not mean the old file is still in place.
    if (dirFd < 0 || step("dirsync") || ::fsync(dirFd) != 0) {
        setError(error, "wrote " + path + " but cannot flush its directory: " + std::strerror(errno));
        if (dirFd >= 0) ::close(dirFd);
        return false;
    }
    ::close(dirFd);
    persist();
    return true;
}

bool Rename(const std::string& from, const std::string& to, std::string* error)
{
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        persist();
        return true;
    }
    setError(error, "cannot rename " + from + " to " + to + ": " + std::strerror(errno));
    return false;
}

bool Remove(const std::string& path)
{
    std::error_code ec;
    const bool removed = fs::remove(path, ec);
    if (removed) persist();
    return removed;
}

bool ClearDirectory(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    // Subdirectories go with all they hold; the directory itself stays.
    for (const auto& entry : fs::directory_iterator(path, ec)) fs::remove_all(entry.path(), ec);
    persist();
    return !ec;
}
}  // namespace Files
