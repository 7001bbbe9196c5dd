#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// MS-NRBF, the .NET BinaryFormatter stream format: a byte-exact record writer and a
// bounds-checked reader that turns a stream into an object graph. Knows nothing about the game.
namespace Nrbf {

enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// 4 is unused by the format; Null and String never appear as raw primitive values.
enum class PrimitiveType : std::uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

[[nodiscard]] const char* RecordTypeName(std::uint8_t type);
[[nodiscard]] const char* PrimitiveTypeName(PrimitiveType type);

// One primitive value with its wire type. Signed integers and TimeSpan are held as int64,
// unsigned ones and DateTime (raw 64 bits: ticks and kind) as uint64, Single and Double as
// double, Char (its UTF-8 bytes) and Decimal (its text) as string.
struct PrimitiveValue {
    PrimitiveType type = PrimitiveType::Null;
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string> data;

    static PrimitiveValue Boolean(bool v) { return {PrimitiveType::Boolean, v}; }
    static PrimitiveValue Byte(std::uint8_t v) { return {PrimitiveType::Byte, std::uint64_t{v}}; }
    static PrimitiveValue SByte(std::int8_t v) { return {PrimitiveType::SByte, std::int64_t{v}}; }
    static PrimitiveValue Int16(std::int16_t v) { return {PrimitiveType::Int16, std::int64_t{v}}; }
    static PrimitiveValue UInt16(std::uint16_t v) { return {PrimitiveType::UInt16, std::uint64_t{v}}; }
    static PrimitiveValue Int32(std::int32_t v) { return {PrimitiveType::Int32, std::int64_t{v}}; }
    static PrimitiveValue UInt32(std::uint32_t v) { return {PrimitiveType::UInt32, std::uint64_t{v}}; }
    static PrimitiveValue Int64(std::int64_t v) { return {PrimitiveType::Int64, v}; }
    static PrimitiveValue UInt64(std::uint64_t v) { return {PrimitiveType::UInt64, v}; }
    static PrimitiveValue Single(float v) { return {PrimitiveType::Single, double{v}}; }
    static PrimitiveValue Double(double v) { return {PrimitiveType::Double, v}; }
    static PrimitiveValue TimeSpan(std::int64_t ticks) { return {PrimitiveType::TimeSpan, ticks}; }
    static PrimitiveValue DateTime(std::uint64_t raw) { return {PrimitiveType::DateTime, raw}; }
    static PrimitiveValue Char(std::string utf8) { return {PrimitiveType::Char, std::move(utf8)}; }
    static PrimitiveValue Decimal(std::string text) { return {PrimitiveType::Decimal, std::move(text)}; }

    // The value when it is exactly of that wire type.
    [[nodiscard]] std::optional<std::int32_t> AsInt32() const;
    [[nodiscard]] std::optional<std::int64_t> AsSigned() const;
    [[nodiscard]] std::optional<std::uint64_t> AsUnsigned() const;
    [[nodiscard]] std::optional<double> AsFloating() const;
    [[nodiscard]] std::optional<bool> AsBoolean() const;
    [[nodiscard]] const std::string* AsText() const;

    bool operator==(const PrimitiveValue&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Writing

// How a member is declared in a ...WithMembersAndTypes record.
struct MemberDef {
    std::string name;
    BinaryType type = BinaryType::Primitive;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    std::int32_t libraryId = 0;                     // Class

    static MemberDef Primitive(std::string name, PrimitiveType t)
    {
        return {std::move(name), BinaryType::Primitive, t, {}, 0};
    }
    static MemberDef PrimitiveArray(std::string name, PrimitiveType t)
    {
        return {std::move(name), BinaryType::PrimitiveArray, t, {}, 0};
    }
    static MemberDef SystemClass(std::string name, std::string cls)
    {
        return {std::move(name), BinaryType::SystemClass, PrimitiveType::None, std::move(cls), 0};
    }
    static MemberDef Class(std::string name, std::string cls, std::int32_t lib)
    {
        return {std::move(name), BinaryType::Class, PrimitiveType::None, std::move(cls), lib};
    }
    // String, Object, ObjectArray, StringArray: no further type information.
    static MemberDef Of(std::string name, BinaryType t) { return {std::move(name), t, PrimitiveType::None, {}, 0}; }
};

// Appends records to a byte buffer exactly as given; it does not check that they form a valid
// stream (member values must follow their class record in member order).
class Writer {
public:
    void SerializationHeader(std::int32_t rootId, std::int32_t headerId = -1, std::int32_t majorVersion = 1,
                             std::int32_t minorVersion = 0);
    void BinaryLibrary(std::int32_t libraryId, std::string_view name);
    void ClassWithMembersAndTypes(std::int32_t objectId, std::string_view className,
                                  const std::vector<MemberDef>& members, std::int32_t libraryId);
    void SystemClassWithMembersAndTypes(std::int32_t objectId, std::string_view className,
                                        const std::vector<MemberDef>& members);
    // Untyped forms: every member value that follows is a record (MemberPrimitiveTyped for primitives).
    void ClassWithMembers(std::int32_t objectId, std::string_view className,
                          const std::vector<std::string>& memberNames, std::int32_t libraryId);
    void SystemClassWithMembers(std::int32_t objectId, std::string_view className,
                                const std::vector<std::string>& memberNames);
    // A further object of a class already written, reusing that record's metadata.
    void ClassWithId(std::int32_t objectId, std::int32_t metadataId);
    void MemberReference(std::int32_t idRef);
    void ObjectNull();
    // Uses the one-byte count form when the count fits.
    void ObjectNullMultiple(std::int32_t count);
    void BinaryObjectString(std::int32_t objectId, std::string_view value);
    void MemberPrimitiveTyped(const PrimitiveValue& value);
    void ArraySinglePrimitive(std::int32_t objectId, std::span<const std::int32_t> values);
    // All values must be of `type`.
    void ArraySinglePrimitive(std::int32_t objectId, PrimitiveType type, std::span<const PrimitiveValue> values);
    // Header of an ArraySingleObject / ArraySingleString; `length` element records follow.
    void ArraySingleObject(std::int32_t objectId, std::int32_t length);
    void ArraySingleString(std::int32_t objectId, std::int32_t length);
    void MessageEnd();

    // Raw member values of Primitive members.
    void Int32(std::int32_t value);
    void Primitive(const PrimitiveValue& value);
    void LengthPrefixedString(std::string_view text);
    void Byte(std::uint8_t value) { bytes_.push_back(value); }

    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    [[nodiscard]] std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    void record(RecordType type) { bytes_.push_back(static_cast<std::uint8_t>(type)); }
    void classInfo(std::int32_t objectId, std::string_view className, const std::vector<std::string>& names);
    void memberTypeInfo(const std::vector<MemberDef>& members);
    void uint(std::uint64_t value, int byteCount);

    std::vector<std::uint8_t> bytes_;
};

// ---------------------------------------------------------------------------------------------
// Reading

// A member value or array element: null, an inline primitive, or a reference to an object of the
// document by id (inline object records are stored in the document and referenced the same way).
struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, Reference };
    Kind kind = Kind::Null;
    PrimitiveValue primitive;
    std::int32_t objectId = 0;

    [[nodiscard]] bool isNull() const { return kind == Kind::Null; }
};

struct Member {
    std::string name;
    BinaryType type = BinaryType::Object;  // Object for untyped class records
    PrimitiveType primitive = PrimitiveType::None;
    std::string typeName;                  // SystemClass and Class members
    Value value;
};

struct Object {
    enum class Kind : std::uint8_t { Class, String, PrimitiveArray, ObjectArray };
    Kind kind = Kind::Class;
    std::int32_t id = 0;
    RecordType record = RecordType::ClassWithMembersAndTypes;  // the record that defined it

    // Class
    std::string className;
    std::optional<std::int32_t> libraryId;  // none for system classes
    std::vector<Member> members;
    // String
    std::string text;
    // PrimitiveArray
    PrimitiveType elementType = PrimitiveType::None;
    std::vector<PrimitiveValue> primitives;
    // ObjectArray (also string arrays and arrays of arrays)
    std::vector<Value> elements;

    [[nodiscard]] const Member* FindMember(std::string_view name) const;
    // The elements when this is an Int32 primitive array.
    [[nodiscard]] std::optional<std::vector<std::int32_t>> Int32Elements() const;
};

struct Document {
    std::int32_t rootId = 0;
    std::map<std::int32_t, Object> objects;
    std::map<std::int32_t, std::string> libraries;

    // The root object; null when the stream's root is null.
    [[nodiscard]] const Object* Root() const { return Find(rootId); }
    [[nodiscard]] const Object* Find(std::int32_t id) const;
    // The object a value refers to; null for null and primitive values.
    [[nodiscard]] const Object* Resolve(const Value& value) const;
};

// Bounds against hostile input. Lengths are always checked against the bytes left as well.
struct Limits {
    std::int32_t maxMembers = 1 << 16;
    int maxDepth = 64;                       // nesting of inline records
    std::int64_t maxNullElements = 1 << 20;  // array slots filled by ObjectNullMultiple, per document
    // What the decoded document may cost in memory, all told: a fixed allowance plus so much per
    // input byte. Metadata reused by ClassWithId copies names into every object, so without this a
    // small stream could ask for gigabytes.
    std::int64_t budgetBase = 1 << 20;
    std::int64_t budgetPerInputByte = 64;
};

struct ReadResult {
    std::optional<Document> document;
    std::string error;  // names the record, its byte offset and the fault
};

// Reads one whole stream: header, records, MessageEnd, nothing after. Never throws.
// Class objects may refer to each other in cycles, as .NET graphs can; every reference resolves.
[[nodiscard]] ReadResult Read(std::span<const std::uint8_t> bytes, const Limits& limits = {});

}  // namespace Nrbf
