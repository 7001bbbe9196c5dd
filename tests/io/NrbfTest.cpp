/*
 * Checks the MS-NRBF writer and reader against each other and against bytes listed by hand.
 * Streams come either from Writer calls or from the Bytes helper, which bypasses Writer, so it can
 * spell out damaged input and give an expected result that does not depend on Writer. Read turns a
 * stream into a ReadResult that holds a document or an error text. One rich sample stream serves
 * three tests: it is read into an object graph, cut at each shorter length, and mutated at random.
 * The remaining tests pin exact encodings, refusals of malformed input, and the limits on nesting
 * and decoded size. No state passes between tests, since each builds its own streams.
 */
#include "engine/io/Nrbf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace Nrbf;

namespace {

// Hand-written streams: bytes as listed, text appended without a length (the length byte is written
// by hand before it).
struct Bytes {
    std::vector<std::uint8_t> v;
    // Takes ints, not uint8_t, because a list of uint8_t would refuse an int variable such as
    // rootId as a narrowing conversion. The cast keeps the low eight bits. Returning *this lets
    // calls chain with text().
    Bytes& operator()(std::initializer_list<int> bytes)
    {
        for (int b : bytes) v.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }
    Bytes& text(std::string_view s)
    {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
};

// SerializationHeaderRecord: root id 1, header id -1, version 1.0.
Bytes header(int rootId = 1)
{
    // The header takes 17 bytes (one tag and four 4-byte integers), so the record after it starts
    // at byte 17, which the offsets in the expected error texts rely on. The root id fills only
    // the lowest of its four bytes, so it must stay below 256.
    return Bytes{}({0x00, rootId, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0x00, 0, 0, 0});
}

// Reads a stream that is expected to be refused and returns the reason.
std::string errorOf(const std::vector<std::uint8_t>& bytes)
{
    ReadResult r = Read(bytes);
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so work
    // only in void functions.
    EXPECT_FALSE(r.document.has_value());
    return r.error;
}

// A stream using every record kind the reader knows, with a reused string, metadata reused by id,
// nulls in a run and a reference back to the root.
std::vector<std::uint8_t> richStream()
{
    Writer w;
    w.SerializationHeader(1);
    // The library must come before the classes that name it by id 2, since the reader accepts only
    // libraries declared earlier.
    w.BinaryLibrary(2, "Lib");
    w.ClassWithMembersAndTypes(1, "Root",
                               {MemberDef::Primitive("count", PrimitiveType::Int32), MemberDef::Of("name", BinaryType::String),
                                MemberDef::Of("alias", BinaryType::String),
                                MemberDef::PrimitiveArray("numbers", PrimitiveType::Int32),
                                MemberDef::Of("things", BinaryType::ObjectArray), MemberDef::Class("child", "Child", 2),
                                MemberDef::Of("shorts", BinaryType::Object)},
                               2);
    // The seven values of the root follow in the order its members were declared. "count" was
    // declared a primitive Int32, so its four bytes stand here without a record tag.
    w.Int32(7);
    w.BinaryObjectString(3, "hello");
    w.MemberReference(3);
    // Objects 4, 5 and, further down, 8 are referred to before their records appear, so a reader
    // can resolve them only once the later records are in.
    w.MemberReference(4);
    w.MemberReference(5);
    // The child stands inline as the value of its member. ClassWithMembers gives names but no
    // types, so each primitive value below has to carry its own type in a MemberPrimitiveTyped
    // record.
    w.ClassWithMembers(6, "Child", {"flag", "ratio"}, 2);
    w.MemberPrimitiveTyped(PrimitiveValue::Boolean(true));
    w.MemberPrimitiveTyped(PrimitiveValue::Double(0.5));
    w.MemberReference(8);
    const std::int32_t numbers[] = {1, 2, 3};
    w.ArraySinglePrimitive(4, numbers);
    // Six elements come from five records: the null run fills two slots, then a class, a
    // reference, a single null and a string fill one each.
    w.ArraySingleObject(5, 6);
    w.ObjectNullMultiple(2);
    // Object 7 takes its class name and members from object 6, so only the two values follow,
    // typed for the same reason as there.
    w.ClassWithId(7, 6);
    w.MemberPrimitiveTyped(PrimitiveValue::Boolean(false));
    w.MemberPrimitiveTyped(PrimitiveValue::Double(-2));
    w.MemberReference(1);
    w.ObjectNull();
    w.BinaryObjectString(9, "x");
    // BinaryArray: id 8, single, rank 1, length 2, elements Primitive Int16.
    w.Byte(0x07);
    w.Int32(8);
    w.Byte(0);
    w.Int32(1);
    w.Int32(2);
    w.Byte(0);
    w.Byte(static_cast<std::uint8_t>(PrimitiveType::Int16));
    // The array header has already given the element type, so the elements are bare two-byte
    // values without tags.
    w.Primitive(PrimitiveValue::Int16(-5));
    w.Primitive(PrimitiveValue::Int16(300));
    w.MessageEnd();
    return w.Take();
}

}  // namespace

// Checks the prefix bytes on their own first, then reads the same text back from a complete
// stream.
TEST(Nrbf, LengthPrefixesUseSevenBitsPerByteAndReadBack)
{
    struct Case {
        std::size_t length;
        std::vector<std::uint8_t> prefix;
    };
    // Each byte holds seven bits, lowest first, with the top bit set when more follow. For 300 the
    // low seven bits are 44, giving 0xAC with the top bit, and the rest is 2. The lengths sit on
    // both sides of each step: 127 and 128 for one to two bytes, 16383 and 16384 for two to three.
    const Case cases[] = {
        {0, {0x00}}, {1, {0x01}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}},
        {16383, {0xFF, 0x7F}}, {16384, {0x80, 0x80, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'q');
        Writer w;
        w.LengthPrefixedString(text);
        std::vector<std::uint8_t> expected = c.prefix;
        expected.insert(expected.end(), text.begin(), text.end());
        EXPECT_EQ(w.bytes(), expected);

        Writer s;
        s.SerializationHeader(1);
        s.BinaryObjectString(1, text);
        s.MessageEnd();
        ReadResult r = Read(s.bytes());
        ASSERT_TRUE(r.document) << r.error;
        EXPECT_EQ(r.document->Root()->text, text);
    }
}

// Only the bytes are compared and the stream is never read back, so it need not be well formed:
// the run of 300 nulls comes after the three-element array is already full.
TEST(Nrbf, WriterEmitsRecordsByteForByte)
{
    Writer w;
    w.SerializationHeader(1);
    w.BinaryLibrary(2, "L");
    w.ClassWithMembersAndTypes(1, "C",
                               {MemberDef::Primitive("a", PrimitiveType::Int32), MemberDef::SystemClass("b", "S"),
                                MemberDef::Class("c", "K", 2), MemberDef::Of("d", BinaryType::String)},
                               2);
    w.Int32(-2);
    w.MemberReference(3);
    w.ObjectNull();
    w.BinaryObjectString(4, "hi");
    w.ArraySingleObject(3, 3);
    w.ObjectNullMultiple(2);
    w.MemberPrimitiveTyped(PrimitiveValue::Int16(-1));
    // A run of 2 used the short record with a one-byte count. 300 does not fit in a byte, so this
    // one must switch to the record with a four-byte count, 0x012C written lowest byte first.
    w.ObjectNullMultiple(300);
    const std::int32_t one[] = {258};
    w.ArraySinglePrimitive(5, one);
    w.MessageEnd();

    Bytes expected = header();
    expected({0x0C, 0x02, 0, 0, 0, 0x01}).text("L");                 // BinaryLibrary 2 "L"
    expected({0x05, 0x01, 0, 0, 0, 0x01}).text("C")({0x04, 0, 0, 0});  // class 1 "C", 4 members
    expected({0x01}).text("a")({0x01}).text("b")({0x01}).text("c")({0x01}).text("d");
    // All the type bytes come first, then the extra type data in the same member order. String
    // needs none, so four members have only three entries on the next line.
    expected({0x00, 0x03, 0x04, 0x01});                                // Primitive, SystemClass, Class, String
    expected({0x08, 0x01}).text("S")({0x01}).text("K")({0x02, 0, 0, 0});  // Int32; "S"; "K" in library 2
    expected({0x02, 0, 0, 0});                                         // library of the class
    expected({0xFE, 0xFF, 0xFF, 0xFF});                                // a = -2
    expected({0x09, 0x03, 0, 0, 0});                                   // b: MemberReference 3
    expected({0x0A});                                                  // c: ObjectNull
    expected({0x06, 0x04, 0, 0, 0, 0x02}).text("hi");                 // d: BinaryObjectString 4
    expected({0x10, 0x03, 0, 0, 0, 0x03, 0, 0, 0});                    // ArraySingleObject 3, length 3
    expected({0x0D, 0x02});                                            // ObjectNullMultiple256 2
    expected({0x08, 0x07, 0xFF, 0xFF});                                // MemberPrimitiveTyped Int16 -1
    expected({0x0E, 0x2C, 0x01, 0, 0});                                // ObjectNullMultiple 300
    expected({0x0F, 0x05, 0, 0, 0, 0x01, 0, 0, 0, 0x08, 0x02, 0x01, 0, 0});  // Int32 array [258]
    expected({0x0B});                                                  // MessageEnd
    EXPECT_EQ(w.bytes(), expected.v);
}

// Follows each member of the sample stream from the root. Pointers that are used further are
// asserted non-null first, so a failed lookup ends the test instead of crashing it.
TEST(Nrbf, ReaderBuildsTheObjectGraphAndResolvesReferencesById)
{
    ReadResult r = Read(richStream());
    ASSERT_TRUE(r.document) << r.error;
    const Document& doc = *r.document;
    const Object* root = doc.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->className, "Root");
    ASSERT_TRUE(root->libraryId);
    EXPECT_EQ(doc.libraries.at(*root->libraryId), "Lib");
    EXPECT_EQ(root->FindMember("count")->value.primitive.AsInt32(), 7);

    const Object* name = doc.Resolve(root->FindMember("name")->value);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text, "hello");
    // Compares pointers, not texts: a reference must lead to the very object already read, not to
    // an equal copy.
    EXPECT_EQ(doc.Resolve(root->FindMember("alias")->value), name);
    EXPECT_EQ(doc.Resolve(root->FindMember("numbers")->value)->Int32Elements(), (std::vector<std::int32_t>{1, 2, 3}));

    const Object* child = doc.Resolve(root->FindMember("child")->value);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->className, "Child");
    EXPECT_EQ(child->FindMember("flag")->value.primitive.AsBoolean(), true);
    EXPECT_EQ(child->FindMember("ratio")->value.primitive.AsFloating(), 0.5);

    const Object* things = doc.Resolve(root->FindMember("things")->value);
    ASSERT_NE(things, nullptr);
    // Must stop the test on a wrong size, because the elements are indexed right after. A null run
    // kept as one element would give 5 here.
    ASSERT_EQ(things->elements.size(), 6u);
    EXPECT_TRUE(things->elements[0].isNull());
    EXPECT_TRUE(things->elements[1].isNull());
    const Object* second = doc.Resolve(things->elements[2]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->className, "Child");  // metadata reused from object 6
    EXPECT_EQ(second->FindMember("ratio")->value.primitive.AsFloating(), -2.0);
    EXPECT_EQ(doc.Resolve(things->elements[3]), root);  // a cycle back to the root
    EXPECT_TRUE(things->elements[4].isNull());
    EXPECT_EQ(doc.Resolve(things->elements[5])->text, "x");

    const Object* shorts = doc.Resolve(root->FindMember("shorts")->value);
    ASSERT_NE(shorts, nullptr);
    ASSERT_EQ(shorts->elementType, PrimitiveType::Int16);
    EXPECT_EQ(shorts->primitives, (std::vector<PrimitiveValue>{PrimitiveValue::Int16(-5), PrimitiveValue::Int16(300)}));
}

TEST(Nrbf, EveryPrimitiveTypeSurvivesAnArrayAndATypedMember)
{
    // Many values lie outside the range of a neighbouring type, so a wrong width or sign shows:
    // Byte 200 does not fit a signed byte, and the UInt64 is above the largest Int64. The Char is
    // one character of two UTF-8 bytes, and the Decimal is passed as text.
    const PrimitiveValue values[] = {
        PrimitiveValue::Boolean(true),       PrimitiveValue::Byte(200),          PrimitiveValue::SByte(-100),
        PrimitiveValue::Int16(-30000),       PrimitiveValue::UInt16(60000),      PrimitiveValue::Int32(-2000000000),
        PrimitiveValue::UInt32(4000000000u), PrimitiveValue::Int64(-9000000000000000000),
        PrimitiveValue::UInt64(18000000000000000000u), PrimitiveValue::Single(1.5f), PrimitiveValue::Double(-0.1),
        PrimitiveValue::TimeSpan(-36000000000), PrimitiveValue::DateTime(0x48D3A1B2C3D4E5F6u),
        PrimitiveValue::Char("\xC3\xA9"),    PrimitiveValue::Decimal("-12.50"),
    };
    for (const auto& v : values) {
        SCOPED_TRACE(PrimitiveTypeName(v.type));
        Writer w;
        w.SerializationHeader(1);
        w.ArraySingleObject(1, 1);
        w.MemberPrimitiveTyped(v);
        // Two copies, because the second reads correctly only if the first used up exactly its own
        // width.
        const PrimitiveValue pair[] = {v, v};
        w.ArraySinglePrimitive(2, v.type, pair);
        w.MessageEnd();
        ReadResult r = Read(w.bytes());
        ASSERT_TRUE(r.document) << r.error;
        EXPECT_EQ(r.document->Root()->elements.at(0).primitive, v);
        EXPECT_EQ(r.document->Find(2)->primitives, (std::vector<PrimitiveValue>{v, v}));
    }
}

TEST(Nrbf, DamagedStreamsAreRejectedNamingTheRecordAndTheFault)
{
    // A class record "C" (id 1, library 2) with one member of binary type `type`.
    auto oneMemberClass = [](int type) {
        // Ends after the type byte, 38 bytes in. A case that goes on adds the four-byte library
        // id, which puts the member's value at byte 42. The lambda returns Bytes by value, so the
        // chained temporary is copied out before it dies.
        return header()({0x0C, 0x02, 0, 0, 0, 0x01}).text("L")({0x05, 0x01, 0, 0, 0, 0x01}).text("C")({0x01, 0, 0, 0, 0x01})
            .text("m")({type});
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    // Offsets follow from the sizes: a second record after a six-byte empty string or library
    // stands at 17 + 6 = 23. Cases with huge counts must be refused from the count alone. In "null
    // run without bound" the run fits its array of 2147483647 exactly, so the overrun check passes
    // and only the memory limit can stop it.
    const Case cases[] = {
        {"empty input", {}, "truncated"},
        {"no header", Bytes{}({0x0C, 0x02, 0, 0, 0, 0x00}).v, "not an MS-NRBF stream"},
        {"header cut short", Bytes{}({0x00, 0x01, 0, 0}).v, "SerializationHeaderRecord at byte 0: truncated"},
        {"wrong version", Bytes{}({0x00, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0, 0x0B}).v,
         "unsupported format version 2.0"},
        {"unknown record type", header()({0x63}).v, "stream at byte 17: unknown record type 99"},
        {"method call", header()({0x15}).v, "MethodCall record cannot stand at the top level"},
        {"reference at top level", header()({0x09, 0x01, 0, 0, 0, 0x0B}).v, "MemberReference record cannot stand at the top level"},
        {"no MessageEnd", header()({0x06, 0x01, 0, 0, 0, 0x00}).v, "without a MessageEnd record"},
        {"bytes after MessageEnd", header()({0x06, 0x01, 0, 0, 0, 0x00, 0x0B, 0x00}).v, "1 unexpected bytes follow"},
        {"duplicate object id", header()({0x06, 0x01, 0, 0, 0, 0x00, 0x06, 0x01, 0, 0, 0, 0x00, 0x0B}).v,
         "BinaryObjectString at byte 23: object id 1 is already defined"},
        {"object id 0", header()({0x06, 0x00, 0, 0, 0, 0x00, 0x0B}).v, "object id 0 is not allowed"},
        {"root never defined", header(5)({0x06, 0x01, 0, 0, 0, 0x00, 0x0B}).v, "root object id 5 is never defined"},
        {"dangling reference", oneMemberClass(0x02)({0x02, 0, 0, 0, 0x09, 0x07, 0, 0, 0, 0x0B}).v,
         "MemberReference at byte 42: refers to object id 7, which the stream never defines"},
        {"huge string length", header()({0x06, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}).v,
         "claims 2147483647 bytes but only 0 are left"},
        {"malformed length prefix", header()({0x06, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).v, "is malformed"},
        {"huge primitive array", header()({0x0F, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x08, 0x0B}).v,
         "array of 2147483647 Int32 elements needs 8589934588 bytes, but only 1 are left"},
        {"negative array length", header()({0x0F, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x0B}).v,
         "the array length is negative"},
        {"array of strings as primitives", header()({0x0F, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x12, 0x0B}).v,
         "18 is not a primitive value type"},
        {"member count over the limit", header()({0x04, 0x01, 0, 0, 0, 0x01}).text("C")({0x00, 0x00, 0x10, 0x00}).v,
         "member count 1048576 is over the limit of 65536"},
        {"member count over the input", header()({0x04, 0x01, 0, 0, 0, 0x01}).text("C")({0xE8, 0x03, 0, 0, 0x01}).v,
         "member count 1000 exceeds the 1 bytes left"},
        {"unknown binary type", oneMemberClass(0x09).v, "9 is not a binary type"},
        {"library never declared", header()({0x05, 0x01, 0, 0, 0, 0x01}).text("C")({0, 0, 0, 0, 0x09, 0, 0, 0, 0x0B}).v,
         "library id 9 is not declared by an earlier BinaryLibrary"},
        {"library declared twice", header()({0x0C, 0x02, 0, 0, 0, 0x00, 0x0C, 0x02, 0, 0, 0, 0x00, 0x0B}).v,
         "BinaryLibrary at byte 23: library id 2 is already defined"},
        {"metadata never read", header()({0x01, 0x01, 0, 0, 0, 0x05, 0, 0, 0, 0x0B}).v,
         "ClassWithId at byte 17: metadata id 5 names no class record read before it"},
        {"metadata of itself", header()({0x01, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x0B}).v, "metadata id 1 names no class record"},
        {"null run in a class", oneMemberClass(0x02)({0x02, 0, 0, 0, 0x0D, 0x02, 0x0B}).v,
         "ObjectNullMultiple256 at byte 42: may only stand inside an array"},
        {"null run past the array", header()({0x10, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x0D, 0x03, 0x0B}).v,
         "3 nulls overrun the array (2 elements left)"},
        {"null run without bound", header()({0x10, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x0E, 0xFF, 0xFF, 0xFF, 0x7F, 0x0B}).v,
         "the decoded stream would take more than"},
        {"message end as a member value", oneMemberClass(0x02)({0x02, 0, 0, 0, 0x0B}).v, "MessageEnd at byte 42 cannot stand as a member value"},
        {"two-dimensional array", header()({0x07, 0x01, 0, 0, 0, 0x02, 0x02, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x08, 0x0B}).v,
         "only one-dimensional zero-based arrays are supported (kind 2, rank 2)"},
        {"invalid Char", header()({0x0F, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0xFF, 0x0B}).v, "is not UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Looks for a part of the message, so a case states only the wording that matters to it.
        EXPECT_NE(errorOf(c.bytes).find(c.error), std::string::npos) << errorOf(c.bytes);
    }
}

TEST(Nrbf, DeeplyNestedRecordsAreRejectedInsteadOfExhaustingTheStack)
{
    // Each class holds its one member inline: a class of the same shape, 10,000 levels deep.
    Writer w;
    w.SerializationHeader(1);
    for (int id = 1; id <= 10000; ++id)
        w.SystemClassWithMembersAndTypes(id, "N", {MemberDef::Of("next", BinaryType::Object)});
    // One null fills the innermost member and thereby completes all 10,000 classes, so the depth
    // is the only reason left to refuse the stream.
    w.ObjectNull();
    w.MessageEnd();
    EXPECT_NE(errorOf(w.bytes()).find("nested deeper than 64"), std::string::npos);
}

TEST(Nrbf, ReusedClassMetadataCannotMultiplyASmallStreamIntoHugeMemory)
{
    // One class with a 10,000-byte name, then 3,000 nine-byte ClassWithId records that each copy
    // that name: 37 KB of input asking for about 30 MB, growing with the square of the input.
    Writer w;
    w.SerializationHeader(1);
    // With no members, a ClassWithId record needs no values after it and stays at nine bytes.
    w.SystemClassWithMembers(1, std::string(10000, 'C'), {});
    for (int id = 2; id <= 3000; ++id) w.ClassWithId(id, 1);
    w.MessageEnd();
    const std::string error = errorOf(w.bytes());
    // Naming ClassWithId shows that the budget ran out while metadata was being reused, not on the
    // long name itself.
    EXPECT_NE(error.find("ClassWithId at byte"), std::string::npos) << error;
    EXPECT_NE(error.find("the decoded stream would take more than"), std::string::npos) << error;

    // The same shape at a sane size still reads.
    Writer small;
    small.SerializationHeader(1);
    small.SystemClassWithMembers(1, "C", {"a"});
    small.ObjectNull();
    for (int id = 2; id <= 300; ++id) {
        small.ClassWithId(id, 1);
        // The class has one member here, so each reuse must be followed by one value.
        small.ObjectNull();
    }
    small.MessageEnd();
    EXPECT_TRUE(Read(small.bytes()).document) << Read(small.bytes()).error;
}

TEST(Nrbf, AStreamCutAtAnyLengthIsRejected)
{
    const std::vector<std::uint8_t> full = richStream();
    // The whole stream must be accepted first, or the refusals below would not show that the cut
    // caused them.
    ASSERT_TRUE(Read(full).document);
    // Starts with empty input and ends one byte short, where only the MessageEnd record is lost.
    for (std::size_t n = 0; n < full.size(); ++n) {
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        ReadResult r = Read(cut);
        EXPECT_FALSE(r.document) << "accepted a stream cut to " << n << " bytes";
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(Nrbf, RandomlyMutatedStreamsNeverCrashTheReader)
{
    const std::vector<std::uint8_t> valid = richStream();
    const std::uint8_t interesting[] = {0x00, 0x01, 0x05, 0x07, 0x09, 0x0D, 0x0E, 0x7F, 0x80, 0xFF};
    // A fixed seed repeats the same mutations on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 rng(7919);
    // Gives an index from 0 to n - 1. n must not be 0, since n - 1 would wrap around, hence the
    // check for empty bytes in the loop below.
    auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::uint8_t> bytes = valid;
        for (int e = 0, edits = 1 + static_cast<int>(pick(4)); e < edits && !bytes.empty(); ++e) {
            const std::size_t at = pick(bytes.size());
            // Flips one bit, overwrites a byte, inserts one or removes one. The last two shift all
            // that follows, so later lengths and ids are read from the wrong places.
            switch (pick(4)) {
            case 0: bytes[at] ^= static_cast<std::uint8_t>(1u << pick(8)); break;
            case 1: bytes[at] = interesting[pick(std::size(interesting))]; break;
            case 2: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), interesting[pick(std::size(interesting))]); break;
            default: bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        ReadResult r = Read(bytes);
        // A mutated stream may still be valid, so either outcome passes, but exactly one must
        // hold: a document with no error, or an error with no document.
        EXPECT_NE(r.document.has_value(), !r.error.empty());
    }
}
