#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// All file access of the game goes through here, so another platform can swap it.
namespace Files {
// The persistent data directory, without a trailing slash. Set once at start-up.
const std::string& DataDir();
void SetDataDir(const std::string& dir);

[[nodiscard]] bool Exists(const std::string& path);
[[nodiscard]] bool IsDirectory(const std::string& path);
// Creates the directory and its parents; true when it exists afterwards.
bool MakeDirs(const std::string& path, std::string* error = nullptr);
// Larger files are refused: no asset, save or script of the game comes near it.
inline constexpr std::size_t kDefaultReadLimit = 64u << 20;
// Reads a whole regular file. A directory, FIFO or device, a file over `maxBytes` and any I/O
// error give none, with `error` naming the path and the reason; nothing blocks or throws.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path, std::string* error = nullptr,
                                                                 std::size_t maxBytes = kDefaultReadLimit);
[[nodiscard]] std::optional<std::string> ReadText(const std::string& path, std::string* error = nullptr,
                                                  std::size_t maxBytes = kDefaultReadLimit);
// The temporary file WriteAtomic uses for `path`.
[[nodiscard]] std::string TempPathFor(const std::string& path);
// Writes a new temporary file beside the target (created exclusively, never through a link; a
// stale one is removed first), syncs it, renames it over the target and syncs the directory, so a
// reader or a power cut sees the old content or the new, never a mix. Fails without touching the
// old file, except when only the final directory sync fails (the new content is then in place).
bool WriteAtomic(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
inline bool WriteAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr)
{
    return WriteAtomic(path, bytes.data(), bytes.size(), error);
}
inline bool WriteAtomic(const std::string& path, const std::string& text, std::string* error = nullptr)
{
    return WriteAtomic(path, text.data(), text.size(), error);
}
// Test seam: called before ReadBytes opens a file ("read") and before each step of WriteAtomic
// ("open", "write", "fsync", "rename", "dirsync"); a non-zero result fails that step with that
// errno. Null (the default) runs every step.
using IoFaultHook = int (*)(const char* step);
void SetIoFaultHook(IoFaultHook hook);

bool Rename(const std::string& from, const std::string& to, std::string* error = nullptr);
bool Remove(const std::string& path);
// Removes everything inside a directory, keeping the directory.
bool ClearDirectory(const std::string& path);
}  // namespace Files
