#pragma once
#include <optional>
#include <string>

#include "game/flow/UserData.h"

// The small file store behind saved progress: one object per file in the persistent data
// directory, at DataDir/[folder/]key.vp, written atomically.
class SaveLoadSystem {
public:
    static constexpr const char* kUserDataKey = "user_data";

    // DataDir + "/" [+ folder + "/"] + key + ".vp"; key and folder are used as given.
    [[nodiscard]] static std::string Path(const std::string& key, const std::string& folder = "");
    [[nodiscard]] static bool HasKey(const std::string& key, const std::string& folder = "");
    // Replaces the whole file. On failure logs the path and the reason, keeps the old file, returns false.
    static bool Save(const UserData& data, const std::string& key, const std::string& folder = "");
    // Missing file: logs "save file not found in <path>". Unreadable file: the reason, not logged.
    [[nodiscard]] static UserDataResult Load(const std::string& key, const std::string& folder = "");
    static bool Delete(const std::string& key, const std::string& folder = "");
    // Empties the whole persistent data directory.
    static bool Clear();
    static bool SaveText(const std::string& text, const std::string& key, const std::string& folder = "");
    [[nodiscard]] static std::optional<std::string> LoadText(const std::string& key, const std::string& folder = "");

    // Damaged copies kept beside the save: user_data.vp.damaged (the newest), .damaged.1, ...
    static constexpr int kDamagedCopies = 5;
    // No save comes near this; a larger file is not read.
    static constexpr std::size_t kReadLimit = 1u << 20;

    // The progress record for a new run: the saved one, or a fresh one when there is none. A file
    // that was read but does not decode is damaged: it is kept as user_data.vp.damaged (older
    // damaged copies are numbered on, at most kDamagedCopies) and the run starts fresh. A file that
    // cannot be read at all is left where it is. Either way it is logged, and the fresh record
    // reaches the disk only with its first save. A temporary file left by a killed save is removed.
    // `progressLost`, when given, tells whether a save was there but gave no record.
    [[nodiscard]] static UserData LoadAtStartup(bool* progressLost = nullptr);
    // The name of the nth damaged copy of `path` (0: the newest).
    [[nodiscard]] static std::string DamagedPath(const std::string& path, int n);
};
