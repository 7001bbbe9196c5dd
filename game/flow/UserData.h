#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A growable int list that keeps the capacity and change counter of the save file's list object,
// so a record written back has the same bytes: capacity 0 → 4 → 8 → 16…, one count per change.
class IntList {
public:
    IntList() = default;
    // A list as read from a file; none when the count exceeds the capacity or a number is negative.
    [[nodiscard]] static std::optional<IntList> FromParts(std::vector<int> items, int capacity, int version);

    [[nodiscard]] int size() const { return static_cast<int>(items_.size()); }
    [[nodiscard]] bool empty() const { return items_.empty(); }
    [[nodiscard]] int operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }
    [[nodiscard]] const std::vector<int>& items() const { return items_; }
    [[nodiscard]] std::vector<int>::const_iterator begin() const { return items_.begin(); }
    [[nodiscard]] std::vector<int>::const_iterator end() const { return items_.end(); }
    [[nodiscard]] bool Contains(int value) const;
    [[nodiscard]] int capacity() const { return capacity_; }
    [[nodiscard]] int version() const { return version_; }

    void Add(int value);
    void Set(int index, int value);

    bool operator==(const IntList&) const = default;

private:
    std::vector<int> items_;
    int capacity_ = 0;
    int version_ = 0;
};

struct UserDataResult;

// The player's saved progress. One instance per run; every change that matters is written at once.
// Fields are public to read; change them only through the operations, which save.
class UserData {
public:
    // Index of the next level to play: the number of levels finished in order.
    int currentLevelId = 0;
    int currentSkinSetId = 0;
    // The skin set owned from the start; nothing changes it.
    int defaultSkinSetId = 0;
    // Owned skin sets in unlock order, without duplicates.
    IntList boughtSkinSetIds;
    // Skin progress bar: [0] the set being earned (-1 when none is left), [1] the points toward it.
    // Shared with its owner, who updates the elements in place; null when there is none.
    std::shared_ptr<std::vector<int>> endGameSkinSetData;

    // A fresh record; not saved by itself.
    UserData();

    void FinishCurrentLevel();
    // Does nothing at level 0.
    void PrevLevel();
    void ReplayFromBegin();
    // Saves only when the set in use changes. Does not check ownership.
    void UseSkinSet(int skinSetId);
    // Saves only when the set was not owned yet; does not change the set in use.
    void BuySkinSet(int skinSetId);
    // Keeps the caller's array itself, so later in-place changes are what the next save writes.
    void SetVictorySkinSet(std::shared_ptr<std::vector<int>> data);
    // Puts skinSetId where 0 stood in the owned list and 0 where skinSetId stood; never saves.
    void ChangeDefaultSkinSet(int skinSetId);
    // Brings a level index read from a file back into 0..levelCount (levelCount: every level done).
    // True when it was outside; nothing is saved, since nothing was played.
    bool ClampLevel(int levelCount);
    // Writes the record to its save file; false (and logged) when that fails.
    bool Save() const;

    // The record as an MS-NRBF stream, laid out as .NET's BinaryFormatter lays it out.
    [[nodiscard]] std::vector<std::uint8_t> ToNrbf() const;
    // Accepts the member names, library and list class names of other writers (backing-field names,
    // any library, any generic Int32 list); reports a missing or mistyped member by name.
    [[nodiscard]] static UserDataResult FromNrbf(std::span<const std::uint8_t> bytes);

    bool operator==(const UserData& other) const;
};

// A record read from a file, or why none could be read.
struct UserDataResult {
    std::optional<UserData> userData;
    std::string error;
    // The file could not be read at all (as opposed to read and found damaged).
    bool unreadable = false;
};
