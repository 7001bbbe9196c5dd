/*
 * Checks the saved player record in memory, as bytes and on disk. UserData goes through ToNrbf
 * into a byte stream, and FromNrbf turns a stream back into a UserDataResult holding either a
 * record or an error text. Expected output is assembled byte by byte, while streams to be read
 * come from a writer with one detail changed, or from valid output that is cut or randomly edited.
 * The disk tests go through Save, Load and LoadAtStartup and look at which files exist afterwards.
 * They share the data directory, the error sink and the I/O fault hook, which outlive a single
 * call and so must be set before use and reset after.
 */
#include "game/flow/UserData.h"

#include "engine/io/Nrbf.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "game/flow/SaveLoadSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The lengths of this string and the next are written by hand in filePrefix and listRecord: 70 is
// 0x46 and 126 is 0x7E. Whoever edits a string must edit its length byte too. Up to 127 characters
// the length takes one byte; a longer name would need a second.
const std::string kLibrary = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
const std::string kList =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";

// Collects expected bytes. Both operations return the object itself, so raw bytes and text can be
// chained in the order they appear in the stream.
struct Bytes {
    std::vector<std::uint8_t> v;
    Bytes& operator()(std::initializer_list<int> bytes)
    {
        for (int b : bytes) v.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }
    // Appends the characters alone, with no length and no terminator; the caller puts the length
    // byte in front.
    Bytes& text(const std::string& s)
    {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
};

// Everything up to the root's last member value: identical for every record whose three ints are 0.
Bytes filePrefix(std::initializer_list<int> threeInts)
{
    Bytes b;
    b({0x00, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0x00, 0, 0, 0});  // header: root 1, version 1.0
    b({0x0C, 0x02, 0, 0, 0, 0x46}).text(kLibrary);                                // BinaryLibrary 2, 70 bytes
    b({0x05, 0x01, 0, 0, 0, 0x08}).text("UserData")({0x05, 0, 0, 0});                // class 1 "UserData", 5 members
    // Each name follows its own length, so the number at the end of one call belongs to the text
    // of the next: 0x0E is 14 for currentLevelId, 0x10 is 16 for currentSkinSetId.
    b({0x0E}).text("currentLevelId")({0x10}).text("currentSkinSetId")({0x10}).text("defaultSkinSetId");
    b({0x10}).text("boughtSkinSetIds")({0x12}).text("endGameSkinSetData");
    b({0x00, 0x00, 0x00, 0x03, 0x07});                   // Primitive ×3, SystemClass, PrimitiveArray
    // Extra type information follows in member order: one byte for each Int32, the class name for
    // the list, and the element type for the array.
    b({0x08, 0x08, 0x08, 0x7E}).text(kList)({0x08});    // Int32 ×3, the list class (126 bytes), Int32
    b({0x02, 0, 0, 0});                                  // library 2
    // Takes twelve bytes, four per int with the lowest first, so level 3 is passed as 0x03, 0, 0,
    // 0.
    b(threeInts);                                        // currentLevelId, currentSkinSetId, defaultSkinSetId
    b({0x09, 0x03, 0, 0, 0});                            // boughtSkinSetIds: MemberReference 3
    return b;
}

// The list object (id 3) and its member values.
void listRecord(Bytes& b, int itemsId, int size, int version)
{
    b({0x04, 0x03, 0, 0, 0, 0x7E}).text(kList)({0x03, 0, 0, 0});  // system class 3, 3 members
    b({0x06}).text("_items")({0x05}).text("_size")({0x08}).text("_version");
    b({0x07, 0x00, 0x00, 0x08, 0x08, 0x08});                      // PrimitiveArray, Primitive ×2; Int32 ×3
    // The three numbers each fill only the lowest byte of a little-endian int32, so they must lie
    // between 0 and 255.
    b({0x09, itemsId, 0, 0, 0, size, 0, 0, 0, version, 0, 0, 0});  // _items ref, _size, _version
}

// Builds a UserData-shaped stream with one thing changed, to test what the reader accepts.
struct Shape {
    // The defaults describe a stream the reader accepts: list 3 points at items array 5, which
    // holds four ints of which two count.
    std::string rootClass = "UserData";
    std::string libraryName = kLibrary;
    std::int32_t libraryId = 2;
    std::string listClass = kList;
    // Applied to the five member names of the record, but not to the list's own _items, _size and
    // _version.
    std::function<std::string(const std::string&)> name = [](const std::string& n) { return n; };
    bool levelAsInt64 = false;
    bool withEndGame = true;
    // Needs withEndGame to stay true: build writes the string value whenever this is set, but
    // declares the member only with withEndGame.
    bool endGameAsString = false;
    std::int32_t rootId = 1;
    std::int32_t listRef = 3;   // what boughtSkinSetIds refers to
    std::int32_t itemsRef = 5;  // what _items refers to
    std::int32_t size = 2;
};

// Writes the records in the order a reader needs them: header, library, root class with its
// values, then the objects the root refers to. The ids are fixed: root 1, list 3, progress bar
// array 4, items array 5. Changing listRef or itemsRef therefore redirects a reference without
// moving any object.
std::vector<std::uint8_t> build(const Shape& s)
{
    using Nrbf::MemberDef;
    using Nrbf::PrimitiveType;
    Nrbf::Writer w;
    w.SerializationHeader(s.rootId);
    w.BinaryLibrary(s.libraryId, s.libraryName);
    std::vector<MemberDef> members = {
        MemberDef::Primitive(s.name("currentLevelId"), s.levelAsInt64 ? PrimitiveType::Int64 : PrimitiveType::Int32),
        MemberDef::Primitive(s.name("currentSkinSetId"), PrimitiveType::Int32),
        MemberDef::Primitive(s.name("defaultSkinSetId"), PrimitiveType::Int32),
        MemberDef::SystemClass(s.name("boughtSkinSetIds"), s.listClass)};
    if (s.withEndGame)
        members.push_back(s.endGameAsString ? MemberDef::Of(s.name("endGameSkinSetData"), Nrbf::BinaryType::String)
                                            : MemberDef::PrimitiveArray(s.name("endGameSkinSetData"), PrimitiveType::Int32));
    w.ClassWithMembersAndTypes(1, s.rootClass, members, s.libraryId);
    // Values carry no names, so they must follow in exactly the order in which the members were
    // declared above. The Int64 variant keeps the value 4 and changes the type alone.
    if (s.levelAsInt64) w.Primitive(Nrbf::PrimitiveValue::Int64(4));
    else w.Int32(4);
    w.Int32(3);
    w.Int32(0);
    w.MemberReference(s.listRef);
    if (s.endGameAsString) w.BinaryObjectString(9, "oops");
    else if (s.withEndGame) w.MemberReference(4);
    w.SystemClassWithMembersAndTypes(3, s.listClass,
                                     {MemberDef::PrimitiveArray("_items", PrimitiveType::Int32),
                                      MemberDef::Primitive("_size", PrimitiveType::Int32),
                                      MemberDef::Primitive("_version", PrimitiveType::Int32)});
    w.MemberReference(s.itemsRef);
    // The size is written independently of the array below, which has four elements whatever this
    // says. Size 2 reads as [0, 3] with room for 4; size 5 claims more than there is.
    w.Int32(s.size);
    w.Int32(7);
    const std::int32_t endGame[] = {6, 25};
    // Written even when the record has no endGameSkinSetData member; then nothing refers to object
    // 4.
    w.ArraySinglePrimitive(4, endGame);
    const std::int32_t items[] = {0, 3, 0, 0};
    w.ArraySinglePrimitive(5, items);
    w.MessageEnd();
    return w.Take();
}

// A temporary persistent data directory per test, and the error log lines written meanwhile.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "plimzo-userdata-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer it is given, so pattern holds the real
        // directory name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        Files::SetDataDir(dir);
        // The sink captures this fixture, so TearDown has to remove it before the object is
        // destroyed; otherwise a later log line would reach a dead vector.
        Log::SetErrorSink([this](const std::string& m) { errors.push_back(m); });
    }
    void TearDown() override
    {
        Log::SetErrorSink(nullptr);
        // With an error code remove_all reports failure without throwing, so a failed cleanup does
        // not fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Spelled out here and not taken from SaveLoadSystem::Path, so the tests also pin down where
    // the file goes.
    std::string savePath() const { return dir + "/user_data.vp"; }
    // A file that cannot be read gives an empty vector, which makes a comparison with expected
    // bytes fail without ending the test run.
    std::vector<std::uint8_t> fileBytes(const std::string& path) const { return Files::ReadBytes(path).value_or(std::vector<std::uint8_t>{}); }

    std::string dir;
    std::vector<std::string> errors;
};

// If reading fails, the failure is recorded and a default record is returned, so the caller can go
// on comparing without touching an empty optional.
UserData roundTrip(const UserData& data)
{
    UserDataResult r = UserData::FromNrbf(data.ToNrbf());
    EXPECT_TRUE(r.userData) << r.error;
    return r.userData.value_or(UserData{});
}

}  // namespace

TEST_F(SaveFileTest, AFreshRecordIsWrittenAsBinaryFormatterWritesIt)
{
    UserData fresh;
    EXPECT_EQ(fresh.currentLevelId, 0);
    EXPECT_EQ(fresh.currentSkinSetId, 0);
    EXPECT_EQ(fresh.boughtSkinSetIds.items(), std::vector<int>{0});
    EXPECT_FALSE(fs::exists(savePath())) << "a fresh record is not saved by itself";
    ASSERT_TRUE(fresh.Save());

    // All three ints are zero, and the owned list starts as [0], which already counts as one
    // change. Without a progress bar no array takes id 4, so the list items get it.
    Bytes expected = filePrefix({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expected({0x0A});                   // endGameSkinSetData: ObjectNull
    listRecord(expected, 4, 1, 1);      // items array 4, one element, one change
    // The whole capacity is written, not just the used part: one owned set still gives four ints,
    // the 16 zero bytes below.
    expected({0x0F, 0x04, 0, 0, 0, 0x04, 0, 0, 0, 0x08});  // ArraySinglePrimitive 4: 4 Int32 (the capacity)
    expected({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expected({0x0B});                   // MessageEnd
    EXPECT_EQ(fileBytes(savePath()), expected.v);
}

TEST_F(SaveFileTest, ARecordWithProgressBarDataWritesTheArrayBeforeTheListItems)
{
    UserData data;
    data.BuySkinSet(2);
    data.UseSkinSet(2);
    // Three finished levels take the level from 0 to 3. These calls save as they go, so the file
    // compared below is the one written last, by SetVictorySkinSet.
    for (int i = 0; i < 3; ++i) data.FinishCurrentLevel();
    data.SetVictorySkinSet(std::make_shared<std::vector<int>>(std::vector<int>{5, 40}));

    Bytes expected = filePrefix({0x03, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0});  // level 3, skin set 2, default 0
    expected({0x09, 0x04, 0, 0, 0});                                          // endGameSkinSetData: MemberReference 4
    // The progress bar array has taken id 4, which moves the items to id 5. The reference here and
    // the array records below must agree on that.
    listRecord(expected, 5, 2, 2);                                            // items array 5, [0, 2], two changes
    expected({0x0F, 0x04, 0, 0, 0, 0x02, 0, 0, 0, 0x08, 0x05, 0, 0, 0, 0x28, 0, 0, 0});  // array 4: [5, 40]
    expected({0x0F, 0x05, 0, 0, 0, 0x04, 0, 0, 0, 0x08});                              // array 5: 4 Int32
    expected({0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expected({0x0B});
    EXPECT_EQ(fileBytes(savePath()), expected.v);
}

TEST(UserDataFile, RecordsSurviveARoundTripByteForByte)
{
    // Adds straight to the list, so nothing is saved. Set 0 is owned from the start, so buying(4)
    // owns five sets: one more than the first capacity of 4, which doubles to 8. buying(8) owns
    // nine and reaches 16.
    auto buying = [](int count) {
        UserData d;
        for (int i = 1; i <= count; ++i) d.boughtSkinSetIds.Add(i);
        return d;
    };
    struct Case {
        const char* what;
        UserData data;
        int capacity;
    };
    UserData withBar;
    withBar.currentLevelId = 41;
    withBar.endGameSkinSetData = std::make_shared<std::vector<int>>(std::vector<int>{-1, 0});
    UserData emptyBar;
    emptyBar.endGameSkinSetData = std::make_shared<std::vector<int>>();
    // Owns [0, 1, 2] and becomes [2, 1, 0], so the order of the list has to survive as well as its
    // contents.
    UserData swapped = buying(2);
    swapped.ChangeDefaultSkinSet(2);
    const Case cases[] = {
        {"fresh", UserData{}, 4},        {"five owned", buying(4), 8},   {"nine owned", buying(8), 16},
        {"progress bar", withBar, 4},    {"empty progress bar", emptyBar, 4}, {"changed default", swapped, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const UserData back = roundTrip(c.data);
        EXPECT_EQ(back, c.data);
        // Capacity comes back from the length of the stored items array. It and the version are
        // checked separately, so the test does not depend on the record's == looking at them.
        EXPECT_EQ(back.boughtSkinSetIds.capacity(), c.capacity);
        EXPECT_EQ(back.boughtSkinSetIds.version(), c.data.boughtSkinSetIds.version());
        EXPECT_EQ(back.ToNrbf(), c.data.ToNrbf());
    }
}

TEST_F(SaveFileTest, OnlyOperationsThatChangeTheRecordWriteTheFile)
{
    struct Case {
        const char* what;
        std::function<void(UserData&)> before;
        std::function<void(UserData&)> op;
        bool writes;
        std::function<bool(const UserData&)> after;
    };
    auto none = [](UserData&) {};
    // Each case sets up a record, runs one operation, and states whether that operation alone must
    // write the file. Operations that change nothing, such as going back at level 0 or buying a
    // set twice, must not write; changing the default set alters the record and still leaves the
    // saving to others.
    const Case cases[] = {
        {"finishing a level", none, [](UserData& d) { d.FinishCurrentLevel(); }, true,
         [](const UserData& d) { return d.currentLevelId == 1; }},
        {"going back at level 0", none, [](UserData& d) { d.PrevLevel(); }, false,
         [](const UserData& d) { return d.currentLevelId == 0; }},
        {"going back at level 3", [](UserData& d) { d.currentLevelId = 3; }, [](UserData& d) { d.PrevLevel(); }, true,
         [](const UserData& d) { return d.currentLevelId == 2; }},
        {"replaying from the beginning", [](UserData& d) { d.currentLevelId = 5; }, [](UserData& d) { d.ReplayFromBegin(); },
         true, [](const UserData& d) { return d.currentLevelId == 0; }},
        {"using the set in use", none, [](UserData& d) { d.UseSkinSet(0); }, false,
         [](const UserData& d) { return d.currentSkinSetId == 0; }},
        {"using another set, owned or not", none, [](UserData& d) { d.UseSkinSet(9); }, true,
         [](const UserData& d) { return d.currentSkinSetId == 9; }},
        {"buying an owned set", [](UserData& d) { d.BuySkinSet(5); }, [](UserData& d) { d.BuySkinSet(5); }, false,
         [](const UserData& d) { return d.boughtSkinSetIds.items() == std::vector<int>{0, 5}; }},
        {"buying a new set", none, [](UserData& d) { d.BuySkinSet(5); }, true,
         [](const UserData& d) { return d.boughtSkinSetIds.items() == std::vector<int>{0, 5} && d.currentSkinSetId == 0; }},
        {"setting the progress bar", none,
         [](UserData& d) { d.SetVictorySkinSet(std::make_shared<std::vector<int>>(std::vector<int>{1, 2})); }, true,
         [](const UserData& d) { return d.endGameSkinSetData && *d.endGameSkinSetData == std::vector<int>{1, 2}; }},
        {"changing the default set", [](UserData& d) { d.BuySkinSet(4); }, [](UserData& d) { d.ChangeDefaultSkinSet(4); },
         false, [](const UserData& d) { return d.boughtSkinSetIds.items() == std::vector<int>{4, 0}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserData data;
        c.before(data);
        // Needed between before and op: a setup step such as BuySkinSet saves by itself, and the
        // previous case may have left a file. After this, an existing file can only come from op.
        Files::Remove(savePath());
        c.op(data);
        EXPECT_EQ(fs::exists(savePath()), c.writes);
        EXPECT_TRUE(c.after(data));
        if (c.writes) {
            // The file must hold the state after the operation, which fails if a method saves
            // first and changes the record afterwards.
            EXPECT_EQ(SaveLoadSystem::Load("user_data").userData, data);
        }
    }
}

TEST(UserDataOperations, ChangeDefaultSkinSetSwapsZeroAndTheNewSet)
{
    UserData data;
    data.boughtSkinSetIds.Add(4);
    data.boughtSkinSetIds.Add(7);
    const int version = data.boughtSkinSetIds.version();
    // 0 and 4 trade places, so [0, 4, 7] becomes [4, 0, 7]. The set in use was 0 and follows to 4,
    // while defaultSkinSetId stays 0. The two replaced elements count as two changes in the
    // version.
    data.ChangeDefaultSkinSet(4);
    EXPECT_EQ(data.boughtSkinSetIds.items(), (std::vector<int>{4, 0, 7}));
    EXPECT_EQ(data.currentSkinSetId, 4);
    EXPECT_EQ(data.defaultSkinSetId, 0);
    EXPECT_EQ(data.boughtSkinSetIds.version(), version + 2);

    UserData inUse;  // a set other than 0 in use stays in use
    inUse.currentSkinSetId = 3;
    // Set 4 is not owned here, so there is nothing to trade with: the 0 is simply replaced and the
    // list stays one element long.
    inUse.ChangeDefaultSkinSet(4);
    EXPECT_EQ(inUse.boughtSkinSetIds.items(), std::vector<int>{4});
    EXPECT_EQ(inUse.currentSkinSetId, 3);
}

TEST_F(SaveFileTest, TheProgressBarArrayIsKeptByReference)
{
    auto bar = std::make_shared<std::vector<int>>(std::vector<int>{2, 10});
    UserData data;
    data.SetVictorySkinSet(bar);
    (*bar)[1] = 30;  // the bar's owner updates in place, then saves again
    // The record already holds this same vector, so comparing old and new would find no
    // difference. The call has to save regardless, or the file would still say 10.
    data.SetVictorySkinSet(bar);
    auto loaded = SaveLoadSystem::Load("user_data").userData;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded->endGameSkinSetData, (std::vector<int>{2, 30}));
}

TEST(UserDataFile, FilesOfOtherWritersAreAccepted)
{
    struct Case {
        const char* what;
        std::function<void(Shape&)> change;
    };
    // Each change touches something that may differ between programs writing the same record: how
    // members are named, which library and id the class belongs to, which core library the list
    // names, and the namespace in front of the class. The values stay the same, so one set of
    // expectations serves every case.
    const Case cases[] = {
        {"as written here", [](Shape&) {}},
        {"backing-field member names", [](Shape& s) { s.name = [](const std::string& n) { return "<" + n + ">k__BackingField"; }; }},
        {"another library", [](Shape& s) { s.libraryName = "Game, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null"; s.libraryId = 7; }},
        {"another core library", [](Shape& s) { s.listClass = "System.Collections.Generic.List`1[[System.Int32, System.Private.CoreLib, Version=8.0.0.0, Culture=neutral, PublicKeyToken=7cec85d7bea7798e]]"; }},
        {"a namespaced class", [](Shape& s) { s.rootClass = "Plimzo.UserData"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Shape shape;
        c.change(shape);
        UserDataResult r = UserData::FromNrbf(build(shape));
        ASSERT_TRUE(r.userData) << r.error;
        EXPECT_EQ(r.userData->currentLevelId, 4);
        EXPECT_EQ(r.userData->currentSkinSetId, 3);
        EXPECT_EQ(r.userData->boughtSkinSetIds.items(), (std::vector<int>{0, 3}));
        // The reader takes the capacity from the four stored elements and the version from the
        // stream; it does not recompute them from the two owned sets.
        EXPECT_EQ(r.userData->boughtSkinSetIds.capacity(), 4);
        EXPECT_EQ(r.userData->boughtSkinSetIds.version(), 7);
        EXPECT_EQ(*r.userData->endGameSkinSetData, (std::vector<int>{6, 25}));
    }
}

TEST(UserDataFile, StreamsThatAreNoUserDataRecordSayWhy)
{
    struct Case {
        const char* what;
        std::function<void(Shape&)> change;
        const char* error;
    };
    // Each case breaks one thing in an otherwise readable stream. Most build a stream whose
    // records are well formed but do not add up to a record of this kind; the last three give
    // references that lead back to the record, back to the list, or nowhere, and must end in an
    // error and not in endless following.
    const Case cases[] = {
        {"a missing member", [](Shape& s) { s.withEndGame = false; }, "member endGameSkinSetData of UserData is missing"},
        {"a mistyped member", [](Shape& s) { s.levelAsInt64 = true; },
         "member currentLevelId of UserData is a value of type Int64, expected an Int32"},
        {"a string for the array", [](Shape& s) { s.endGameAsString = true; }, "is a string, expected an Int32 array"},
        {"a count past the items", [](Shape& s) { s.size = 5; }, "claims 5 elements but holds 4"},
        {"a negative count", [](Shape& s) { s.size = -1; }, "claims -1 elements"},
        {"a list of another type", [](Shape& s) { s.listClass = "System.Collections.Generic.List`1[[System.Int64, mscorlib]]"; },
         "expected a list of Int32"},
        {"another root class", [](Shape& s) { s.rootClass = "NotUserData"; }, "expected a UserData record"},
        {"a null root", [](Shape& s) { s.rootId = 0; }, "its root is null"},
        {"the list is the record itself", [](Shape& s) { s.listRef = 1; },
         "member boughtSkinSetIds of UserData is an object of class UserData, expected a list of Int32"},
        {"the items are the list itself", [](Shape& s) { s.itemsRef = 3; }, "member _items of System.Collections"},
        {"a dangling list", [](Shape& s) { s.listRef = 12; }, "refers to object id 12, which the stream never defines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Shape shape;
        c.change(shape);
        UserDataResult r = UserData::FromNrbf(build(shape));
        EXPECT_FALSE(r.userData);
        // Looks for a part of the message, so wording around it can change while the named member
        // and the reason must stay.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

TEST(UserDataFile, AFileCutAtAnyLengthIsRejected)
{
    UserData data;
    data.BuySkinSet(3);
    data.endGameSkinSetData = std::make_shared<std::vector<int>>(std::vector<int>{3, 12});
    const std::vector<std::uint8_t> full = data.ToNrbf();
    // Stops one byte short of the full length. That last cut still contains every object and lacks
    // only the closing MessageEnd byte, so the reader must insist on the end marker.
    for (std::size_t n = 0; n < full.size(); ++n) {
        UserDataResult r = UserData::FromNrbf(std::span(full.data(), n));
        EXPECT_FALSE(r.userData) << "accepted a file cut to " << n << " bytes";
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(UserDataFile, RandomlyDamagedFilesNeverCrashTheReader)
{
    UserData data;
    for (int i = 1; i <= 5; ++i) data.BuySkinSet(i);
    data.endGameSkinSetData = std::make_shared<std::vector<int>>(std::vector<int>{6, 99});
    const std::vector<std::uint8_t> valid = data.ToNrbf();
    // Values at the edges of what the format stores: 0x7F and 0x80 lie on either side of the
    // one-byte length limit, 0x7FFFFFFF and 0x80000000 are the largest and smallest int32. 3, 4
    // and 5 are ids in use in this stream, so an edit can redirect a reference to a wrong but
    // existing object.
    const std::uint32_t interesting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 3, 4, 5};

    // The fixed seed repeats the same edits on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 rng(20240611);
    // Gives an index from 0 to n - 1. n must not be 0, because n - 1 would wrap round to the
    // largest size; hence the check for empty bytes in the loop below.
    auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::uint8_t> bytes = valid;
        const int edits = 1 + static_cast<int>(pick(4));
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = pick(bytes.size());
            switch (pick(6)) {
            case 0: bytes[at] ^= static_cast<std::uint8_t>(1u << pick(8)); break;
            case 1: bytes[at] = static_cast<std::uint8_t>(interesting[pick(std::size(interesting))]); break;
            case 2: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(pick(256))); break;
            case 3: bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at)); break;
            case 4: {  // a whole little-endian int32
                const std::uint32_t v = interesting[pick(std::size(interesting))];
                // Stops at the end of the data, so near the end fewer than four bytes are
                // overwritten.
                for (int k = 0; k < 4 && at + k < bytes.size(); ++k) bytes[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
                break;
            }
            default: {  // repeat a chunk, as a record written twice
                // at is below the size, so at least one byte remains and the length lies between 1
                // and 40.
                const std::size_t len = 1 + pick(std::min<std::size_t>(40, bytes.size() - at));
                // Copied out first, because inserting a vector's own range into itself would use
                // iterators that the insertion invalidates.
                std::vector<std::uint8_t> chunk(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(at + len));
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pick(bytes.size())), chunk.begin(), chunk.end());
            }
            }
        }
        UserDataResult r = UserData::FromNrbf(bytes);
        // An edit may hit a plain value, such as the level, and leave a valid record, so
        // acceptance is no failure. An accepted record must then also survive being written; a
        // rejected one must give a reason.
        if (r.userData) (void)r.userData->ToNrbf();
        else EXPECT_FALSE(r.error.empty());
    }
}

TEST_F(SaveFileTest, PathsJoinTheDataDirectoryFolderAndKeyWithSingleSlashes)
{
    EXPECT_EQ(SaveLoadSystem::Path("user_data", ""), dir + "/user_data.vp");
    EXPECT_EQ(SaveLoadSystem::Path("user_data", "slot"), dir + "/slot/user_data.vp");
    // A data directory that already ends in a slash must not give a double one.
    Files::SetDataDir(dir + "/");
    EXPECT_EQ(SaveLoadSystem::Path("user_data"), dir + "/user_data.vp");
}

TEST_F(SaveFileTest, SavingIntoAFolderCreatesItAndTheKeyCanBeLoadedAndDeleted)
{
    UserData data;
    data.currentLevelId = 12;
    EXPECT_FALSE(SaveLoadSystem::HasKey("progress", "slot"));
    ASSERT_TRUE(SaveLoadSystem::Save(data, "progress", "slot"));
    EXPECT_TRUE(fs::is_regular_file(dir + "/slot/progress.vp"));
    EXPECT_TRUE(SaveLoadSystem::HasKey("progress", "slot"));
    EXPECT_EQ(SaveLoadSystem::Load("progress", "slot").userData, data);
    EXPECT_TRUE(SaveLoadSystem::Delete("progress", "slot"));
    EXPECT_FALSE(SaveLoadSystem::HasKey("progress", "slot"));

    ASSERT_TRUE(SaveLoadSystem::SaveText("hello", "note"));
    EXPECT_EQ(SaveLoadSystem::LoadText("note"), "hello");
    // Clear removes what was saved but keeps the data directory itself, as the last check shows.
    EXPECT_TRUE(SaveLoadSystem::Clear());
    EXPECT_FALSE(SaveLoadSystem::LoadText("note"));
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(SaveFileTest, LoadingAMissingFileLogsWhereItLooked)
{
    ::testing::internal::CaptureStderr();
    UserDataResult r = SaveLoadSystem::Load("user_data");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.userData);
    EXPECT_NE(log.find("save file not found in " + savePath()), std::string::npos) << log;
}

TEST_F(SaveFileTest, AFailedSaveKeepsTheOldFileAndLogsThePath)
{
    UserData data;
    ASSERT_TRUE(data.Save());
    const auto before = fileBytes(savePath());
    // A directory cannot be opened for writing, so the save fails before it gets to replace the
    // old file.
    fs::create_directory(savePath() + ".tmp");  // the temporary file cannot be created
    data.currentLevelId = 8;
    EXPECT_FALSE(data.Save());
    EXPECT_EQ(fileBytes(savePath()), before);
    // Exactly one line: a failed save is reported once, with the path of the save and not just the
    // temporary name.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(savePath()), std::string::npos) << errors[0];
}

TEST_F(SaveFileTest, StartingWithoutASaveFileGivesAFreshRecordQuietly)
{
    ::testing::internal::CaptureStderr();
    // Unlike Load, which logs a missing file, the start treats it as a normal first run: no
    // output, no error, and no file created.
    const UserData data = SaveLoadSystem::LoadAtStartup();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(data, UserData{});
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(fs::exists(savePath()));
}

TEST_F(SaveFileTest, StartingWithASaveFileLoadsIt)
{
    UserData data;
    data.currentLevelId = 17;
    // Buying saves the whole record, so the level assigned directly above reaches the disk with
    // it.
    data.BuySkinSet(6);
    const UserData loaded = SaveLoadSystem::LoadAtStartup();
    EXPECT_EQ(loaded, data);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SaveFileTest, StartingWithADamagedFileKeepsItAsideAndStartsFresh)
{
    UserData data;
    data.FinishCurrentLevel();
    std::vector<std::uint8_t> damaged = fileBytes(savePath());
    // The full record is 558 bytes. Its items array starts at byte 531 with a 10-byte head, then
    // 16 bytes of data, then the end marker. Cutting 10 bytes leaves 548, so only 7 of the 16 data
    // bytes remain.
    damaged.resize(damaged.size() - 10);
    ASSERT_TRUE(Files::WriteAtomic(savePath(), damaged));
    // An earlier damaged file already has the name the new one needs; the new one must still end
    // up there.
    ASSERT_TRUE(Files::WriteAtomic(savePath() + ".damaged", std::string("an older damaged file")));

    UserData fresh = SaveLoadSystem::LoadAtStartup();
    EXPECT_EQ(fresh, UserData{});
    EXPECT_FALSE(fs::exists(savePath())) << "the fresh record waits for its first save";
    EXPECT_EQ(fileBytes(savePath() + ".damaged"), damaged);
    ASSERT_EQ(errors.size(), 1u);
    // The position is where the broken record begins, not where the data ran out. It depends on
    // the exact layout, so a change to the names or the format moves it.
    EXPECT_NE(errors[0].find("ArraySinglePrimitive at byte 531"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(savePath() + ".damaged"), std::string::npos) << errors[0];

    fresh.FinishCurrentLevel();
    EXPECT_EQ(SaveLoadSystem::Load("user_data").userData, fresh);
    // Saving the fresh record must not touch the copy that was set aside.
    EXPECT_EQ(fileBytes(savePath() + ".damaged"), damaged);
}

TEST_F(SaveFileTest, EveryDamagedSaveIsKeptNumberedAndTheOldestDropsAfterFive)
{
    for (int launch = 1; launch <= 7; ++launch) {
        // Plain text is no record, so each launch sets it aside and frees the path for the next
        // one.
        ASSERT_TRUE(Files::WriteAtomic(savePath(), "damaged save " + std::to_string(launch)));
        EXPECT_EQ(SaveLoadSystem::LoadAtStartup(), UserData{});
    }
    auto text = [](const std::string& path) { return Files::ReadText(path).value_or("(missing)"); };
    EXPECT_EQ(text(savePath() + ".damaged"), "damaged save 7");
    // The newest copy has no number and older ones move up by one each time: .damaged.1 holds save
    // 6 and .damaged.4 holds save 3. Together that is five files, so saves 1 and 2 are gone.
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(text(savePath() + ".damaged." + std::to_string(n)), "damaged save " + std::to_string(7 - n));
    EXPECT_FALSE(fs::exists(savePath() + ".damaged.5"));
    EXPECT_FALSE(fs::exists(savePath()));
}

namespace {
// A fault hook is asked before each step and returns the errno to fail with, or 0 to let the step
// go ahead. Only reading fails here; other steps work as usual.
int deniedRead(const char* step) { return std::string(step) == "read" ? EACCES : 0; }
int failingRead(const char* step) { return std::string(step) == "read" ? EIO : 0; }
}  // namespace

// A save or preferences file that is there but cannot be read is no damaged file: it stays, and
// what it holds is there again once it can be read.
TEST_F(SaveFileTest, AFileThatCannotBeReadIsLeftWhereItIs)
{
    UserData level5;
    level5.currentLevelId = 5;
    struct Case {
        const char* what;
        const char* file;
        std::function<void(const std::string& path)> make;
        Files::IoFaultHook fault;
        const char* reason;
    };
    // Two kinds of trouble: something at the path that is no regular file, with no fault needed,
    // and a good file whose reading is made to fail. Opening a FIFO normally waits for a writer,
    // so a reader that does not check the type first would hang at start. An ASSERT inside make
    // leaves only that lambda, and the checks below still run.
    const Case cases[] = {
        {"save is a directory", "user_data.vp", [](const std::string& p) { fs::create_directory(p); }, nullptr, "directory"},
        {"save is a FIFO", "user_data.vp", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, nullptr,
         "not a regular file"},
        {"save denied", "user_data.vp", [&](const std::string&) { ASSERT_TRUE(level5.Save()); }, deniedRead,
         "Permission denied"},
        {"save read fails", "user_data.vp", [&](const std::string&) { ASSERT_TRUE(level5.Save()); }, failingRead,
         "Input/output error"},
        {"preferences are a directory", "prefs.json", [](const std::string& p) { fs::create_directory(p); }, nullptr,
         "directory"},
        {"preferences are a FIFO", "prefs.json", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, nullptr,
         "not a regular file"},
        {"preferences denied", "prefs.json", [](const std::string& p) { ASSERT_TRUE(Files::WriteAtomic(p, "{\"music\": 1}")); },
         deniedRead, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/" + c.file;
        fs::remove_all(path);
        errors.clear();
        c.make(path);
        const auto type = fs::symlink_status(path).type();
        // Read before the fault is installed, since this read would fail too. For a directory or
        // FIFO the text stays empty and only the type is compared later.
        const std::string before = fs::is_regular_file(path) ? Files::ReadText(path).value() : "";
        // Installed after make, because the setup itself saves or writes the file, and removed
        // right after the load so that the checks below can read it.
        Files::SetIoFaultHook(c.fault);
        const bool save = std::string(c.file) == "user_data.vp";
        if (save) EXPECT_EQ(SaveLoadSystem::LoadAtStartup(), UserData{});
        else Prefs::Load();
        Files::SetIoFaultHook(nullptr);

        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        // The status is taken without following links, so a file that was moved away, deleted or
        // replaced by another kind shows up here.
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        if (!before.empty()) { EXPECT_EQ(Files::ReadText(path).value(), before); }
        EXPECT_FALSE(fs::exists(path + ".damaged"));
        // With the fault gone the same file must load with level 5. Had the first start set it
        // aside or overwritten it, this would give a fresh record.
        if (save && c.fault) { EXPECT_EQ(SaveLoadSystem::LoadAtStartup(), level5) << "the progress is still there"; }
        if (!save && c.fault) {
            Prefs::Load();
            EXPECT_EQ(Prefs::GetInt("music", 0), 1);
        }
        fs::remove_all(path);
    }
}

TEST_F(SaveFileTest, ASaveNeverWritesThroughALinkAndAStaleTemporaryFileIsRemovedAtStart)
{
    const std::string victim = dir + "/victim.txt";
    ASSERT_TRUE(Files::WriteAtomic(victim, std::string("not yours")));
    // The link sits exactly where the save puts its temporary file. Opening it in the usual way
    // would follow it and overwrite victim.txt.
    fs::create_symlink(victim, savePath() + ".tmp");
    UserData data;
    data.currentLevelId = 3;
    EXPECT_TRUE(data.Save());
    EXPECT_EQ(Files::ReadText(victim).value(), "not yours");
    EXPECT_EQ(SaveLoadSystem::Load("user_data").userData, data);
    // Asks about the link itself. A plain exists on the path would follow a link and answer for
    // its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(savePath() + ".tmp")));

    // A killed save leaves its temporary file; the next start clears it away and loads the save.
    ASSERT_TRUE(Files::WriteAtomic(dir + "/elsewhere", std::string("half a save")));
    fs::rename(dir + "/elsewhere", savePath() + ".tmp");
    // The leftover holds text that is no record, so equality shows that the start read the real
    // save and did not take up the temporary file.
    EXPECT_EQ(SaveLoadSystem::LoadAtStartup(), data);
    EXPECT_FALSE(fs::exists(savePath() + ".tmp"));
    EXPECT_TRUE(errors.empty());
}
