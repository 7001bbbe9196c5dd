/*
 * Stores progress and small texts as files below the data directory. Saves and loads build their
 * path from folder, key and extension, and both kinds of save go through writeFile, which makes
 * the folder before an atomic write. LoadAtStartup sits on top of Load and turns each outcome into
 * a usable record: the saved one, or a fresh one when the file is missing, unreadable or damaged.
 */
#include "game/flow/SaveLoadSystem.h"

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace {
std::string folderPath(const std::string& folder)
{
    return folder.empty() ? Files::DataDir() : Files::DataDir() + "/" + folder;
}

std::string filePath(const std::string& key, const std::string& folder, const char* extension)
{
    return folderPath(folder) + "/" + key + extension;
}

// forPath serves only the log message: it names the file that could not be saved, not just the
// folder.
bool ensureFolder(const std::string& folder, const std::string& forPath)
{
    const std::string dir = folderPath(folder);
    if (Files::IsDirectory(dir)) return true;
    std::string error;
    if (Files::MakeDirs(dir, &error)) return true;
    Log::Error("cannot save " + forPath + ": " + error);
    return false;
}

bool writeFile(const std::string& path, const std::string& folder, const void* data, std::size_t size)
{
    if (!ensureFolder(folder, path)) return false;
    std::string error;
    if (Files::WriteAtomic(path, data, size, &error)) return true;
    Log::Error("cannot save " + path + ": " + error);
    return false;
}
}  // namespace

std::string SaveLoadSystem::Path(const std::string& key, const std::string& folder)
{
    return filePath(key, folder, ".vp");
}

bool SaveLoadSystem::HasKey(const std::string& key, const std::string& folder) { return Files::Exists(Path(key, folder)); }

bool SaveLoadSystem::Save(const UserData& data, const std::string& key, const std::string& folder)
{
    const std::vector<std::uint8_t> bytes = data.ToNrbf();
    return writeFile(Path(key, folder), folder, bytes.data(), bytes.size());
}

UserDataResult SaveLoadSystem::Load(const std::string& key, const std::string& folder)
{
    const std::string path = Path(key, folder);
    if (!Files::Exists(path)) {
        Log::Info("save file not found in " + path);
        return {std::nullopt, "save file not found in " + path};
    }
    std::string error;
    auto bytes = Files::ReadBytes(path, &error, kReadLimit);
    // The third value marks the file as unreadable, which LoadAtStartup needs to tell it from a
    // file that was read but does not decode.
    if (!bytes) return {std::nullopt, error, true};
    UserDataResult result = UserData::FromNrbf(*bytes);
    if (!result.userData) result.error = path + ": " + result.error;
    return result;
}

bool SaveLoadSystem::Delete(const std::string& key, const std::string& folder) { return Files::Remove(Path(key, folder)); }

bool SaveLoadSystem::Clear() { return Files::ClearDirectory(Files::DataDir()); }

bool SaveLoadSystem::SaveText(const std::string& text, const std::string& key, const std::string& folder)
{
    return writeFile(filePath(key, folder, ".txt"), folder, text.data(), text.size());
}

std::optional<std::string> SaveLoadSystem::LoadText(const std::string& key, const std::string& folder)
{
    const std::string path = filePath(key, folder, ".txt");
    if (!Files::Exists(path)) return std::nullopt;
    return Files::ReadText(path);
}

// Number 0 has no suffix: 0 gives "user_data.vp.damaged" and 2 gives "user_data.vp.damaged.2".
std::string SaveLoadSystem::DamagedPath(const std::string& path, int n)
{
    return path + ".damaged" + (n > 0 ? "." + std::to_string(n) : "");
}

UserData SaveLoadSystem::LoadAtStartup(bool* progressLost)
{
    if (progressLost) *progressLost = false;
    const std::string path = Path(kUserDataKey);
    const std::string temp = Files::TempPathFor(path);
    // Done before looking for the save, so a leftover is removed even when there is no save beside
    // it.
    if (Files::Remove(temp)) Log::Info("removed " + temp + ", left by a save that did not finish");
    if (!HasKey(kUserDataKey)) return UserData();
    UserDataResult loaded = Load(kUserDataKey);
    if (loaded.userData) return std::move(*loaded.userData);
    // From here on a save existed but gave no record; a first run has returned earlier with the
    // flag false.
    if (progressLost) *progressLost = true;
    if (loaded.unreadable) {
        // Maybe only for now (permissions, a failing disk): the file may hold good progress.
        Log::Error("save file cannot be read, playing with fresh progress and leaving the file in place: " + loaded.error);
        return UserData();
    }

    // Keep the damaged file, and older damaged ones, for inspection; the next save must not overwrite it.
    Files::Remove(DamagedPath(path, kDamagedCopies - 1));
    // Goes from the highest number down, so each name is free before a copy moves into it. With
    // five copies, .damaged.4 has been removed, then 3 becomes 4, 2 becomes 3, 1 becomes 2 and the
    // unnumbered one becomes 1.
    for (int n = kDamagedCopies - 2; n >= 0; --n)
        if (Files::Exists(DamagedPath(path, n))) Files::Rename(DamagedPath(path, n), DamagedPath(path, n + 1));
    const std::string damaged = DamagedPath(path, 0);
    std::string renameError;
    // A failed rename does not stop the start; it only changes what is logged.
    const bool kept = Files::Rename(path, damaged, &renameError);
    Log::Error("save file is damaged, starting with fresh progress: " + loaded.error +
               (kept ? "; kept it as " + damaged : "; could not keep it: " + renameError));
    return UserData();
}
