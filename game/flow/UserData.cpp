/*
 * Holds the player's progress and turns it into, and back from, the binary format of .NET's
 * BinaryFormatter. IntList keeps a capacity and a version beside its items because the stored form
 * of a .NET list contains both. Most changes to UserData write the whole record through Save,
 * which calls SaveLoadSystem, which in turn calls ToNrbf for the bytes. ChangeDefaultSkinSet and
 * ClampLevel change the record in memory only, so their caller decides when it is saved. FromNrbf
 * goes the other way and gives either a complete record or a reason, not a half-filled one.
 */
#include "game/flow/UserData.h"

#include "engine/io/Nrbf.h"
#include "game/flow/SaveLoadSystem.h"
#include "engine/platform/EventLog.h"

#include <algorithm>
#include <cassert>

// ---------------------------------------------------------------------------------------------
// IntList

std::optional<IntList> IntList::FromParts(std::vector<int> items, int capacity, int version)
{
    // The sign is tested before the cast, because -1 as a size_t would be huge and pass the
    // comparison.
    if (capacity < 0 || static_cast<std::size_t>(capacity) < items.size()) return std::nullopt;
    IntList list;
    list.items_ = std::move(items);
    list.capacity_ = capacity;
    list.version_ = version;
    return list;
}

bool IntList::Contains(int value) const { return std::find(items_.begin(), items_.end(), value) != items_.end(); }

// Capacity grows as a .NET list's does, 0 to 4 to 8 to 16, and is counted here rather than taken
// from the vector, since ToNrbf writes it as the length of the stored array.
void IntList::Add(int value)
{
    if (size() == capacity_) capacity_ = capacity_ == 0 ? 4 : capacity_ * 2;
    items_.push_back(value);
    ++version_;
}

void IntList::Set(int index, int value)
{
    assert(index >= 0 && index < size());
    // With asserts compiled out, an index out of range leaves the list and its version unchanged.
    if (index < 0 || index >= size()) return;
    items_[static_cast<std::size_t>(index)] = value;
    ++version_;
}

// ---------------------------------------------------------------------------------------------
// UserData

namespace {
// Written by ToNrbf; FromNrbf checks the class name of the root but does not compare this library
// name.
const char* const kLibraryName = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
const char* const kListClassName =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";

// Ids as BinaryFormatter hands them out: one counter, in the order it meets things. The root is 1,
// its library 2, then the members it schedules (the list, the array), then the list's items.
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kLibraryId = 2;
constexpr std::int32_t kListId = 3;

UserDataResult failure(std::string why) { return {std::nullopt, std::move(why)}; }

// Words a value for the error messages. Null and primitives are answered directly; other kinds are
// looked up in the document first.
std::string describe(const Nrbf::Document& doc, const Nrbf::Value& v)
{
    using Kind = Nrbf::Value::Kind;
    if (v.kind == Kind::Null) return "null";
    if (v.kind == Kind::Primitive) return std::string("a value of type ") + Nrbf::PrimitiveTypeName(v.primitive.type);
    const Nrbf::Object* o = doc.Resolve(v);
    if (!o) return "a dangling reference";
    switch (o->kind) {
    case Nrbf::Object::Kind::Class: return "an object of class " + o->className;
    case Nrbf::Object::Kind::String: return "a string";
    case Nrbf::Object::Kind::PrimitiveArray: return std::string("an array of ") + Nrbf::PrimitiveTypeName(o->elementType);
    case Nrbf::Object::Kind::ObjectArray: return "an object array";
    }
    return "an unknown value";
}

// Plain field names, or the names the compiler gives an auto-property's backing field.
const Nrbf::Member* findField(const Nrbf::Object& obj, const std::string& name)
{
    if (const auto* m = obj.FindMember(name)) return m;
    return obj.FindMember("<" + name + ">k__BackingField");
}

// The character before the ending decides: in "Game.UserData" it is the dot at index 13 - 8 - 1 =
// 4, so the name is accepted, while "MyUserData" has a y there and is refused.
bool isUserDataClass(const std::string& name)
{
    const std::string simple = "UserData";
    if (name == simple) return true;
    // Namespaced or nested forms: "Game.UserData", "Outer+UserData".
    if (name.size() <= simple.size() || name.compare(name.size() - simple.size(), simple.size(), simple) != 0) return false;
    const char before = name[name.size() - simple.size() - 1];
    return before == '.' || before == '+';
}

// Any generic List of Int32, whichever core library the writer named.
bool isInt32ListClass(const std::string& name)
{
    const std::string prefix = "System.Collections.Generic.List`1[[System.Int32";
    // The prefix must be followed by something, and the next character must end the type name, so
    // that a longer name such as "System.Int32X" does not match.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return false;
    const char next = name[prefix.size()];
    return next == ',' || next == ']';
}

// Gives the value, or nothing with the reason in error. A missing member and one of the wrong type
// get different messages.
std::optional<std::int32_t> int32Field(const Nrbf::Document& doc, const Nrbf::Object& obj, const std::string& name,
                                       std::string& error)
{
    const Nrbf::Member* m = findField(obj, name);
    if (!m) {
        error = "member " + name + " of " + obj.className + " is missing";
        return std::nullopt;
    }
    if (m->value.kind == Nrbf::Value::Kind::Primitive)
        if (auto v = m->value.primitive.AsInt32()) return v;
    error = "member " + name + " of " + obj.className + " is " + describe(doc, m->value) + ", expected an Int32";
    return std::nullopt;
}

// Null when the member is null; error set when it is neither null nor an Int32 array.
const Nrbf::Object* int32ArrayField(const Nrbf::Document& doc, const Nrbf::Object& obj, const std::string& name,
                                    std::string& error)
{
    const Nrbf::Member* m = findField(obj, name);
    if (!m) {
        error = "member " + name + " of " + obj.className + " is missing";
        return nullptr;
    }
    // Null comes back both for a null member and for a failure. Callers tell them apart by error,
    // which must therefore be empty when this is called.
    if (m->value.isNull()) return nullptr;
    const Nrbf::Object* arr = doc.Resolve(m->value);
    if (arr && arr->kind == Nrbf::Object::Kind::PrimitiveArray && arr->elementType == Nrbf::PrimitiveType::Int32)
        return arr;
    error = "member " + name + " of " + obj.className + " is " + describe(doc, m->value) + ", expected an Int32 array";
    return nullptr;
}

// Rebuilds an IntList from the three fields of a stored .NET list. Unlike endGameSkinSetData, the
// backing array may not be null here.
std::optional<IntList> readList(const Nrbf::Document& doc, const Nrbf::Object& owner, const std::string& name,
                                std::string& error)
{
    const Nrbf::Member* m = findField(owner, name);
    if (!m) {
        error = "member " + name + " of " + owner.className + " is missing";
        return std::nullopt;
    }
    const Nrbf::Object* list = doc.Resolve(m->value);
    if (!list || list->kind != Nrbf::Object::Kind::Class || !isInt32ListClass(list->className)) {
        error = "member " + name + " of " + owner.className + " is " + describe(doc, m->value) + ", expected a list of Int32";
        return std::nullopt;
    }
    const Nrbf::Object* items = int32ArrayField(doc, *list, "_items", error);
    // Tests error and not the pointer, so that a null array gets its own message below.
    if (!error.empty()) return std::nullopt;
    if (!items) {
        error = "the items of list " + name + " are null";
        return std::nullopt;
    }
    const auto size = int32Field(doc, *list, "_size", error);
    if (!size) return std::nullopt;
    const auto version = int32Field(doc, *list, "_version", error);
    if (!version) return std::nullopt;
    const auto length = static_cast<std::int64_t>(items->primitives.size());
    // The stored array may be longer than the list, never shorter. An array of 4 with _size 1
    // gives one item and capacity 4; a _size of 5 is refused.
    if (*size < 0 || *size > length) {
        error = "list " + name + " claims " + std::to_string(*size) + " elements but holds " + std::to_string(length);
        return std::nullopt;
    }
    std::vector<int> values;
    values.reserve(static_cast<std::size_t>(*size));
    for (std::int32_t i = 0; i < *size; ++i) values.push_back(items->primitives[static_cast<std::size_t>(i)].AsInt32().value_or(0));
    // The array's length becomes the capacity and the version is kept, so both are written back as
    // they were read. The range check above ensures that FromParts accepts the values.
    return IntList::FromParts(std::move(values), static_cast<int>(length), *version);
}
}  // namespace

// A fresh record owns the default skin set and wears it. Nothing is written to disk here.
UserData::UserData()
{
    currentSkinSetId = defaultSkinSetId;
    boughtSkinSetIds.Add(currentSkinSetId);
}

// Sets no upper limit, so the id can go past the last level; ClampLevel brings it back into range.
void UserData::FinishCurrentLevel()
{
    ++currentLevelId;
    Save();
}

void UserData::PrevLevel()
{
    // At the first level there is nothing to go back to, and no save is made.
    if (currentLevelId <= 0) return;
    --currentLevelId;
    Save();
}

void UserData::ReplayFromBegin()
{
    currentLevelId = 0;
    Save();
}

void UserData::UseSkinSet(int skinSetId)
{
    // Wearing the same set again neither emits an event nor writes the file.
    if (skinSetId == currentSkinSetId) return;
    currentSkinSetId = skinSetId;
    EventLog::Emit("skin_used", {{"set", skinSetId}});
    Save();
}

void UserData::BuySkinSet(int skinSetId)
{
    if (boughtSkinSetIds.Contains(skinSetId)) return;
    boughtSkinSetIds.Add(skinSetId);
    EventLog::Emit("skin_bought", {{"set", skinSetId}});
    Save();
}

// Shares the vector with the caller instead of copying it. A null pointer clears the data and is
// stored as null.
void UserData::SetVictorySkinSet(std::shared_ptr<std::vector<int>> data)
{
    endGameSkinSetData = std::move(data);
    Save();
}

// Swaps the ids 0 and skinSetId in the bought list: with 3, the list 0, 3, 5 becomes 3, 0, 5. A
// current set of 0 follows the swap. defaultSkinSetId is not touched.
void UserData::ChangeDefaultSkinSet(int skinSetId)
{
    for (int i = 0; i < boughtSkinSetIds.size(); ++i) {
        if (boughtSkinSetIds[i] == 0) {
            boughtSkinSetIds.Set(i, skinSetId);
            if (currentSkinSetId == 0) currentSkinSetId = skinSetId;
        } else if (boughtSkinSetIds[i] == skinSetId) {
            boughtSkinSetIds.Set(i, 0);
        }
    }
}

// levelCount itself is allowed, one past the last index: with 10 levels, 12 becomes 10, 10 stays
// and -1 becomes 0. The result tells the caller whether the record changed.
bool UserData::ClampLevel(int levelCount)
{
    // A negative count is raised to 0 because std::clamp needs its lower bound not to exceed the
    // upper one.
    const int clamped = std::clamp(currentLevelId, 0, std::max(levelCount, 0));
    if (clamped == currentLevelId) return false;
    currentLevelId = clamped;
    return true;
}

bool UserData::Save() const
{
    const bool saved = SaveLoadSystem::Save(*this, SaveLoadSystem::kUserDataKey, "");
    // The event is emitted only for a save that reached the disk, and shows a missing victory set
    // as null.
    if (saved) {
        nlohmann::json skinData = nullptr;
        if (endGameSkinSetData) skinData = *endGameSkinSetData;
        EventLog::Emit("save", {{"currentLevelId", currentLevelId},
                                {"currentSkinSetId", currentSkinSetId},
                                {"defaultSkinSetId", defaultSkinSetId},
                                {"boughtSkinSetIds", boughtSkinSetIds.items()},
                                {"endGameSkinSetData", skinData}});
    }
    return saved;
}

// Writes the root first, with references to the list and the array, then the records they point
// to. The values after each class record must follow the order in which its members are declared,
// as the format carries no names beside them.
std::vector<std::uint8_t> UserData::ToNrbf() const
{
    using Nrbf::MemberDef;
    using Nrbf::PrimitiveType;
    // With a victory set the ids are list 3, array 4, items 5; without one the items take 4, and
    // the 0 here goes unused.
    const std::int32_t arrayId = endGameSkinSetData ? kListId + 1 : 0;
    const std::int32_t itemsId = kListId + (endGameSkinSetData ? 2 : 1);

    Nrbf::Writer w;
    w.SerializationHeader(kRootId);
    w.BinaryLibrary(kLibraryId, kLibraryName);
    w.ClassWithMembersAndTypes(kRootId, "UserData",
                               {MemberDef::Primitive("currentLevelId", PrimitiveType::Int32),
                                MemberDef::Primitive("currentSkinSetId", PrimitiveType::Int32),
                                MemberDef::Primitive("defaultSkinSetId", PrimitiveType::Int32),
                                MemberDef::SystemClass("boughtSkinSetIds", kListClassName),
                                MemberDef::PrimitiveArray("endGameSkinSetData", PrimitiveType::Int32)},
                               kLibraryId);
    w.Int32(currentLevelId);
    w.Int32(currentSkinSetId);
    w.Int32(defaultSkinSetId);
    w.MemberReference(kListId);
    if (endGameSkinSetData) w.MemberReference(arrayId);
    else w.ObjectNull();

    w.SystemClassWithMembersAndTypes(kListId, kListClassName,
                                     {MemberDef::PrimitiveArray("_items", PrimitiveType::Int32),
                                      MemberDef::Primitive("_size", PrimitiveType::Int32),
                                      MemberDef::Primitive("_version", PrimitiveType::Int32)});
    w.MemberReference(itemsId);
    // _size is the number of items in use, while the items array below has the full capacity: one
    // item 7 with capacity 4 is stored as 7, 0, 0, 0 with _size 1.
    w.Int32(boughtSkinSetIds.size());
    w.Int32(boughtSkinSetIds.version());

    if (endGameSkinSetData) {
        // The victory array comes before the list's items, in line with the ids given out above.
        std::vector<std::int32_t> data(endGameSkinSetData->begin(), endGameSkinSetData->end());
        w.ArraySinglePrimitive(arrayId, data);
    }
    // The backing array is as long as the capacity; unused slots are 0.
    std::vector<std::int32_t> items(static_cast<std::size_t>(boughtSkinSetIds.capacity()), 0);
    std::copy(boughtSkinSetIds.begin(), boughtSkinSetIds.end(), items.begin());
    w.ArraySinglePrimitive(itemsId, items);
    w.MessageEnd();
    return w.Take();
}

// Reads and checks each field before any is put into the record, and stops at the first failure
// with its reason.
UserDataResult UserData::FromNrbf(std::span<const std::uint8_t> bytes)
{
    Nrbf::ReadResult read = Nrbf::Read(bytes);
    if (!read.document) return failure(read.error);
    const Nrbf::Document& doc = *read.document;
    const Nrbf::Object* root = doc.Root();
    if (!root) return failure("the stream holds no record (its root is null)");
    if (root->kind != Nrbf::Object::Kind::Class || !isUserDataClass(root->className))
        return failure("the root object is " + describe(doc, Nrbf::Value{Nrbf::Value::Kind::Reference, {}, doc.rootId}) +
                       ", expected a UserData record");

    std::string error;
    UserData data;
    const auto level = int32Field(doc, *root, "currentLevelId", error);
    if (!level) return failure(error);
    const auto skin = int32Field(doc, *root, "currentSkinSetId", error);
    if (!skin) return failure(error);
    const auto defaultSkin = int32Field(doc, *root, "defaultSkinSetId", error);
    if (!defaultSkin) return failure(error);
    auto bought = readList(doc, *root, "boughtSkinSetIds", error);
    if (!bought) return failure(error);
    const Nrbf::Object* endGame = int32ArrayField(doc, *root, "endGameSkinSetData", error);
    // endGameSkinSetData may be null, so only error tells whether reading it failed.
    if (!error.empty()) return failure(error);

    data.currentLevelId = *level;
    data.currentSkinSetId = *skin;
    data.defaultSkinSetId = *defaultSkin;
    data.boughtSkinSetIds = std::move(*bought);
    // The dereference relies on int32ArrayField having accepted only an Int32 array.
    if (endGame) data.endGameSkinSetData = std::make_shared<std::vector<int>>(*endGame->Int32Elements());
    return {std::move(data), {}};
}

// Victory sets are compared by content, not by pointer. Two missing ones are equal, but a missing
// one differs from an empty one.
bool UserData::operator==(const UserData& other) const
{
    const bool sameArray = endGameSkinSetData && other.endGameSkinSetData
                               ? *endGameSkinSetData == *other.endGameSkinSetData
                               : !endGameSkinSetData && !other.endGameSkinSetData;
    return currentLevelId == other.currentLevelId && currentSkinSetId == other.currentSkinSetId &&
           defaultSkinSetId == other.defaultSkinSetId && boughtSkinSetIds == other.boughtSkinSetIds && sameArray;
}
