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
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path, std::string* error = nullptr);
[[nodiscard]] std::optional<std::string> ReadText(const std::string& path, std::string* error = nullptr);
// Writes to a temporary file beside the target, flushes it to disk and renames it over the target,
// so a reader sees either the old content or the new, never a mix. On failure the old file is untouched.
bool WriteAtomic(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);
inline bool WriteAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr)
{
    return WriteAtomic(path, bytes.data(), bytes.size(), error);
}
inline bool WriteAtomic(const std::string& path, const std::string& text, std::string* error = nullptr)
{
    return WriteAtomic(path, text.data(), text.size(), error);
}
bool Rename(const std::string& from, const std::string& to, std::string* error = nullptr);
bool Remove(const std::string& path);
// Removes everything inside a directory, keeping the directory.
bool ClearDirectory(const std::string& path);
}  // namespace Files
