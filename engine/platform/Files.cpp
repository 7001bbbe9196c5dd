#include "engine/platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::string dataDir = ".";

void setError(std::string* error, const std::string& what)
{
    if (error) *error = what;
}
}  // namespace

namespace Files {
const std::string& DataDir() { return dataDir; }

void SetDataDir(const std::string& dir)
{
    dataDir = dir;
    while (dataDir.size() > 1 && dataDir.back() == '/') dataDir.pop_back();
}

bool Exists(const std::string& path)
{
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
    if (fs::is_directory(path)) return true;
    setError(error, "cannot create directory " + path + ": " + ec.message());
    return false;
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setError(error, "cannot open " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (size > 0) in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (in.bad() || (size > 0 && in.gcount() != size)) {
        setError(error, "cannot read " + path);
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> ReadText(const std::string& path, std::string* error)
{
    auto bytes = ReadBytes(path, error);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool WriteAtomic(const std::string& path, const void* data, std::size_t size, std::string* error)
{
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        setError(error, "cannot create " + temp + ": " + std::strerror(errno));
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            setError(error, "cannot write " + temp + ": " + std::strerror(errno));
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        setError(error, "cannot flush " + temp + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        setError(error, "cannot replace " + path + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool Rename(const std::string& from, const std::string& to, std::string* error)
{
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    setError(error, "cannot rename " + from + " to " + to + ": " + std::strerror(errno));
    return false;
}

bool Remove(const std::string& path)
{
    std::error_code ec;
    return fs::remove(path, ec);
}

bool ClearDirectory(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    for (const auto& entry : fs::directory_iterator(path, ec)) fs::remove_all(entry.path(), ec);
    return !ec;
}
}  // namespace Files
