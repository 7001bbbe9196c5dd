/*
 * Writes and reads .NET binary serialization (MS-NRBF) streams. Writer appends one record per call
 * to a byte buffer and leaves the order of records to its caller. Read runs a one-use recursive
 * Parser, which files each object in a Document under its id, while members and array elements
 * hold primitives, nulls or ids. The parser's methods return false on failure and the first error
 * recorded is the one reported. Lengths and counts are checked against the bytes left, and memory
 * is charged to a budget that grows with the input size.
 */
#include "engine/io/Nrbf.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <memory>
#include <new>

namespace Nrbf {

// Gives null for a byte that is no known record type; stream() and value() use this to tell a
// misplaced record from an unknown one.
const char* RecordTypeName(std::uint8_t type)
{
    switch (static_cast<RecordType>(type)) {
    case RecordType::SerializedStreamHeader: return "SerializationHeaderRecord";
    case RecordType::ClassWithId: return "ClassWithId";
    case RecordType::SystemClassWithMembers: return "SystemClassWithMembers";
    case RecordType::ClassWithMembers: return "ClassWithMembers";
    case RecordType::SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
    case RecordType::ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
    case RecordType::BinaryObjectString: return "BinaryObjectString";
    case RecordType::BinaryArray: return "BinaryArray";
    case RecordType::MemberPrimitiveTyped: return "MemberPrimitiveTyped";
    case RecordType::MemberReference: return "MemberReference";
    case RecordType::ObjectNull: return "ObjectNull";
    case RecordType::MessageEnd: return "MessageEnd";
    case RecordType::BinaryLibrary: return "BinaryLibrary";
    case RecordType::ObjectNullMultiple256: return "ObjectNullMultiple256";
    case RecordType::ObjectNullMultiple: return "ObjectNullMultiple";
    case RecordType::ArraySinglePrimitive: return "ArraySinglePrimitive";
    case RecordType::ArraySingleObject: return "ArraySingleObject";
    case RecordType::ArraySingleString: return "ArraySingleString";
    case RecordType::MethodCall: return "MethodCall";
    case RecordType::MethodReturn: return "MethodReturn";
    }
    return nullptr;
}

const char* PrimitiveTypeName(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::None: return "none";
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
    }
    // A printable word and not null, because callers append the result straight to a std::string.
    return "unknown";
}

namespace {
// Bytes of a fixed-size primitive; 0 for the variable-size ones (Char, Decimal) and invalid types.
int fixedSize(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    // Callers rely on the 0: isValuePrimitive then checks for Char and Decimal by name, and
    // primitiveElements counts one byte as the least an element can take.
    default: return 0;
    }
}

// Types that can be written as raw primitive bytes.
bool isValuePrimitive(std::uint8_t type)
{
    // The byte may come straight from the input. A value outside the enum falls to fixedSize's
    // default, gets 0 and is refused, as Null and String are.
    const auto t = static_cast<PrimitiveType>(type);
    return fixedSize(t) > 0 || t == PrimitiveType::Char || t == PrimitiveType::Decimal;
}

bool isObjectRecord(std::uint8_t type)
{
    // These are the records that define an object under an id of its own. The list must match the
    // cases in objectRecord, which fails on a type it does not handle.
    switch (static_cast<RecordType>(type)) {
    case RecordType::ClassWithId:
    case RecordType::SystemClassWithMembers:
    case RecordType::ClassWithMembers:
    case RecordType::SystemClassWithMembersAndTypes:
    case RecordType::ClassWithMembersAndTypes:
    case RecordType::BinaryObjectString:
    case RecordType::BinaryArray:
    case RecordType::ArraySinglePrimitive:
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString: return true;
    default: return false;
    }
}

std::string recordLabel(std::uint8_t type)
{
    // Never empty, so that an error can name even a bad byte: 99 gives "unknown record type 99".
    const char* name = RecordTypeName(type);
    return name ? std::string(name) : "unknown record type " + std::to_string(type);
}
}  // namespace

std::optional<std::int32_t> PrimitiveValue::AsInt32() const
{
    // The type tag is tested, not the stored alternative, because all signed widths share int64.
    // std::get throws if a value tagged Int32 holds something else, so whoever builds one must
    // store an int64.
    if (type != PrimitiveType::Int32) return std::nullopt;
    return static_cast<std::int32_t>(std::get<std::int64_t>(data));
}

std::optional<std::int64_t> PrimitiveValue::AsSigned() const
{
    // For values from the parser this covers SByte, Int16, Int32, Int64 and TimeSpan, already
    // sign-extended to 64 bits.
    if (const auto* v = std::get_if<std::int64_t>(&data)) return *v;
    return std::nullopt;
}

std::optional<std::uint64_t> PrimitiveValue::AsUnsigned() const
{
    // The parser stores Byte, UInt16, UInt32, UInt64 and DateTime this way; a DateTime is its raw
    // 64 bits, not interpreted.
    if (const auto* v = std::get_if<std::uint64_t>(&data)) return *v;
    return std::nullopt;
}

std::optional<double> PrimitiveValue::AsFloating() const
{
    // Holds Single as well as Double, since the parser widens a float to double without loss.
    if (const auto* v = std::get_if<double>(&data)) return *v;
    return std::nullopt;
}

std::optional<bool> PrimitiveValue::AsBoolean() const
{
    if (const auto* v = std::get_if<bool>(&data)) return *v;
    return std::nullopt;
}

// Set for Char and Decimal values, null for the others. The pointer leads into this value and is
// good only as long as the value is left unchanged.
const std::string* PrimitiveValue::AsText() const { return std::get_if<std::string>(&data); }

// ---------------------------------------------------------------------------------------------
// Writer

void Writer::uint(std::uint64_t value, int byteCount)
{
    // Lowest byte first: 0x1234 with a byteCount of 2 gives 34 12. Higher bytes are dropped, which
    // is how a sign-extended value shrinks to its wire width.
    for (int i = 0; i < byteCount; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Writer::Int32(std::int32_t value) { uint(static_cast<std::uint32_t>(value), 4); }

void Writer::LengthPrefixedString(std::string_view text)
{
    // The reader takes lengths of up to 31 bits, so a longer text could not be read back.
    assert(text.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    auto length = static_cast<std::uint32_t>(text.size());
    // Seven bits a byte, low bits first; the high bit says another byte follows.
    do {
        std::uint8_t b = length & 0x7F;
        length >>= 7;
        // The test comes after the shift, so the last group carries no flag: 300 gives AC 02. An
        // empty text still writes one 0 byte, because the loop body runs before its condition.
        if (length) b |= 0x80;
        bytes_.push_back(b);
    } while (length);
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void Writer::Primitive(const PrimitiveValue& value)
{
    switch (value.type) {
    case PrimitiveType::Boolean: bytes_.push_back(value.AsBoolean().value_or(false) ? 1 : 0); break;
    // Narrowed to float before the bits are taken; the low half of a double's pattern would be a
    // different number.
    case PrimitiveType::Single: uint(std::bit_cast<std::uint32_t>(static_cast<float>(value.AsFloating().value_or(0))), 4); break;
    case PrimitiveType::Double: uint(std::bit_cast<std::uint64_t>(value.AsFloating().value_or(0)), 8); break;
    case PrimitiveType::Char: {
        const std::string* text = value.AsText();
        // The UTF-8 bytes go out without a length, and the reader finds the size from the first
        // byte. The text must therefore hold exactly one character.
        if (text) bytes_.insert(bytes_.end(), text->begin(), text->end());
        break;
    }
    case PrimitiveType::Decimal: {
        const std::string* text = value.AsText();
        // A Decimal travels as its text with a length prefix, not as a binary number.
        LengthPrefixedString(text ? *text : std::string("0"));
        break;
    }
    default: {
        const int size = fixedSize(value.type);
        assert(size > 0 && "not a raw primitive type");
        std::uint64_t raw = 0;
        // Signed and unsigned integers share this path, as the low bytes are the same in both:
        // Int16 -2 becomes FE FF.
        if (auto s = value.AsSigned()) raw = static_cast<std::uint64_t>(*s);
        else if (auto u = value.AsUnsigned()) raw = *u;
        uint(raw, size);
    }
    }
}

// Has to be the first record of a stream. The reader takes only version 1.0 and expects rootId to
// be 0 or the id of an object defined somewhere in the stream.
void Writer::SerializationHeader(std::int32_t rootId, std::int32_t headerId, std::int32_t majorVersion,
                                 std::int32_t minorVersion)
{
    record(RecordType::SerializedStreamHeader);
    Int32(rootId);
    Int32(headerId);
    Int32(majorVersion);
    Int32(minorVersion);
}

// Must come before the first class record that names libraryId, since the reader looks the id up
// at once. A second library with the same id is refused.
void Writer::BinaryLibrary(std::int32_t libraryId, std::string_view name)
{
    record(RecordType::BinaryLibrary);
    Int32(libraryId);
    LengthPrefixedString(name);
}

// The part that the four full class records share. The count goes before the names, so a reader
// knows how many strings to expect.
void Writer::classInfo(std::int32_t objectId, std::string_view className, const std::vector<std::string>& names)
{
    Int32(objectId);
    LengthPrefixedString(className);
    Int32(static_cast<std::int32_t>(names.size()));
    for (const auto& n : names) LengthPrefixedString(n);
}

void Writer::memberTypeInfo(const std::vector<MemberDef>& members)
{
    // All binary types first, then the additional information of those that carry some.
    for (const auto& m : members) bytes_.push_back(static_cast<std::uint8_t>(m.type));
    // An Int32 member followed by an Object member gives two type bytes, then one byte for Int32
    // and nothing for the other. additionalInfo in the parser reads this same layout, so the two
    // must change together.
    for (const auto& m : members) {
        switch (m.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: bytes_.push_back(static_cast<std::uint8_t>(m.primitive)); break;
        case BinaryType::SystemClass: LengthPrefixedString(m.className); break;
        case BinaryType::Class:
            LengthPrefixedString(m.className);
            Int32(m.libraryId);
            break;
        default: break;
        }
    }
}

namespace {
// Lets the typed class records share classInfo, which takes plain names.
std::vector<std::string> namesOf(const std::vector<MemberDef>& members)
{
    std::vector<std::string> names;
    names.reserve(members.size());
    for (const auto& m : members) names.push_back(m.name);
    return names;
}
}  // namespace

// Writes the description of the class, not its values. The caller goes on with one value per
// member in the order of `members`: bare bytes through Primitive() for members of type Primitive,
// a whole record for the others.
void Writer::ClassWithMembersAndTypes(std::int32_t objectId, std::string_view className,
                                      const std::vector<MemberDef>& members, std::int32_t libraryId)
{
    record(RecordType::ClassWithMembersAndTypes);
    classInfo(objectId, className, namesOf(members));
    memberTypeInfo(members);
    Int32(libraryId);
}

// Like ClassWithMembersAndTypes but without a library id, so no BinaryLibrary is needed before it.
void Writer::SystemClassWithMembersAndTypes(std::int32_t objectId, std::string_view className,
                                            const std::vector<MemberDef>& members)
{
    record(RecordType::SystemClassWithMembersAndTypes);
    classInfo(objectId, className, namesOf(members));
    memberTypeInfo(members);
}

// Carries no member types, so every value after it must be a record of its own; a number goes out
// through MemberPrimitiveTyped, not Primitive().
void Writer::ClassWithMembers(std::int32_t objectId, std::string_view className,
                              const std::vector<std::string>& memberNames, std::int32_t libraryId)
{
    record(RecordType::ClassWithMembers);
    classInfo(objectId, className, memberNames);
    Int32(libraryId);
}

// The shortest of the full class records, with neither types nor a library. Its values follow as
// records, as after ClassWithMembers.
void Writer::SystemClassWithMembers(std::int32_t objectId, std::string_view className,
                                    const std::vector<std::string>& memberNames)
{
    record(RecordType::SystemClassWithMembers);
    classInfo(objectId, className, memberNames);
}

// Repeats an earlier class under a new object id without its names and types. metadataId is the
// object id of a class record written before, and the values that follow take the same form as
// they did there.
void Writer::ClassWithId(std::int32_t objectId, std::int32_t metadataId)
{
    record(RecordType::ClassWithId);
    Int32(objectId);
    Int32(metadataId);
}

// The object may be defined later in the stream, because the reader checks references once it has
// seen everything.
void Writer::MemberReference(std::int32_t idRef)
{
    record(RecordType::MemberReference);
    Int32(idRef);
}

void Writer::ObjectNull() { record(RecordType::ObjectNull); }

void Writer::ObjectNullMultiple(std::int32_t count)
{
    // A count of up to 255 fits the one-byte form, so 255 takes two bytes with its record type,
    // while 256 takes five.
    if (count >= 0 && count < 256) {
        record(RecordType::ObjectNullMultiple256);
        bytes_.push_back(static_cast<std::uint8_t>(count));
    } else {
        record(RecordType::ObjectNullMultiple);
        Int32(count);
    }
}

void Writer::BinaryObjectString(std::int32_t objectId, std::string_view value)
{
    record(RecordType::BinaryObjectString);
    Int32(objectId);
    LengthPrefixedString(value);
}

// The type goes with the value, so this can stand where no declared type tells the reader what to
// expect.
void Writer::MemberPrimitiveTyped(const PrimitiveValue& value)
{
    record(RecordType::MemberPrimitiveTyped);
    bytes_.push_back(static_cast<std::uint8_t>(value.type));
    Primitive(value);
}

// Same bytes as the general overload with type Int32, without building a PrimitiveValue for each
// number.
void Writer::ArraySinglePrimitive(std::int32_t objectId, std::span<const std::int32_t> values)
{
    record(RecordType::ArraySinglePrimitive);
    Int32(objectId);
    Int32(static_cast<std::int32_t>(values.size()));
    bytes_.push_back(static_cast<std::uint8_t>(PrimitiveType::Int32));
    for (std::int32_t v : values) Int32(v);
}

void Writer::ArraySinglePrimitive(std::int32_t objectId, PrimitiveType type, std::span<const PrimitiveValue> values)
{
    record(RecordType::ArraySinglePrimitive);
    Int32(objectId);
    Int32(static_cast<std::int32_t>(values.size()));
    bytes_.push_back(static_cast<std::uint8_t>(type));
    for (const auto& v : values) {
        // The type stands once in the head and the elements carry none, so one of another type
        // would shift everything read after it.
        assert(v.type == type);
        Primitive(v);
    }
}

// Writes the head alone. The caller must follow with records for exactly `length` elements, where
// a run of nulls counts as many elements as it stands for.
void Writer::ArraySingleObject(std::int32_t objectId, std::int32_t length)
{
    record(RecordType::ArraySingleObject);
    Int32(objectId);
    Int32(length);
}

// Works like ArraySingleObject: the elements follow as records, for instance BinaryObjectString,
// MemberReference or a run of nulls.
void Writer::ArraySingleString(std::int32_t objectId, std::int32_t length)
{
    record(RecordType::ArraySingleString);
    Int32(objectId);
    Int32(length);
}

// Closes the stream; the reader treats a missing end and bytes after it as errors.
void Writer::MessageEnd() { record(RecordType::MessageEnd); }

// ---------------------------------------------------------------------------------------------
// Document

const Member* Object::FindMember(std::string_view name) const
{
    // A linear search that gives the first match, or null when there is none. The pointer leads
    // into `members`, so it must not outlive a change to that vector.
    for (const auto& m : members)
        if (m.name == name) return &m;
    return nullptr;
}

std::optional<std::vector<std::int32_t>> Object::Int32Elements() const
{
    // An empty optional means this is no Int32 array, which callers can tell from an Int32 array
    // of length 0, where the vector is empty.
    if (kind != Kind::PrimitiveArray || elementType != PrimitiveType::Int32) return std::nullopt;
    std::vector<std::int32_t> out;
    out.reserve(primitives.size());
    for (const auto& p : primitives) out.push_back(p.AsInt32().value_or(0));
    return out;
}

const Object* Document::Find(std::int32_t id) const
{
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
}

const Object* Document::Resolve(const Value& value) const
{
    // Null for primitives and null values. For a reference in a document that Read returned, the
    // object is there, since the parser fails on ids that are never defined.
    return value.kind == Value::Kind::Reference ? Find(value.objectId) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

struct MemberDecl {
    std::string name;
    // Records without type information leave these defaults, and the values are then read as full
    // records.
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;
    std::string typeName;
};

// What a class record declares; ClassWithId records reuse it by the defining object's id.
struct ClassMeta {
    std::string name;
    // Empty for system classes, whose records name no library.
    std::optional<std::int32_t> libraryId;
    // Tells classValues whether the declared types came from the stream and primitives therefore
    // follow as bare bytes.
    bool typed = false;
    std::vector<MemberDecl> members;
};

// Recursive descent over one input: objectRecord reads an object, its members go through value(),
// and value() comes back to objectRecord for a nested one. Run() moves the results out, so an
// instance serves once.
class Parser {
public:
    // The budget is a base plus an amount per input byte: base 1000 and 10 per byte give 1500 for
    // 50 bytes. Negative limits count as 0, because the cast to unsigned would turn them into huge
    // ones.
    Parser(std::span<const std::uint8_t> in, const Limits& limits)
        : in_(in), limits_(limits), nullBudget_(limits.maxNullElements),
          budgetTotal_(static_cast<std::uint64_t>(std::max<std::int64_t>(0, limits.budgetBase)) +
                       static_cast<std::uint64_t>(std::max<std::int64_t>(0, limits.budgetPerInputByte)) * in.size()),
          budget_(budgetTotal_)
    {
    }

    ReadResult Run()
    {
        ReadResult result;
        // The document is handed over only on success; after a failure the half-filled one is
        // dropped and the result has just the error.
        if (stream()) result.document = std::move(doc_);
        else result.error = std::move(error_);
        return result;
    }

private:
    // Names the record being read in error messages; restores the outer one when done.
    struct Scope {
        Parser& p;
        std::string name;
        std::size_t start;
        Scope(Parser& parser, std::uint8_t type, std::size_t at) : p(parser), name(p.record_), start(p.recordStart_)
        {
            // Later errors name this record until the scope ends. `at` is the offset of the
            // record's type byte, not of its content.
            p.record_ = recordLabel(type);
            p.recordStart_ = at;
            ++p.depth_;
        }
        ~Scope()
        {
            // Once a nested record is done, an error in the next member belongs to the outer
            // record again. A message already stored keeps its text, since fail() builds it at
            // once.
            p.record_ = name;
            p.recordStart_ = start;
            --p.depth_;
        }
    };

    // Cannot wrap below zero, because pos_ moves forward only after a check that the bytes are
    // there.
    std::size_t left() const { return in_.size() - pos_; }

    // Counts what the document will hold against the budget; fails once it is spent.
    bool charge(std::uint64_t bytes)
    {
        // Compared before subtracting, as the unsigned budget would wrap round otherwise.
        if (bytes <= budget_) {
            budget_ -= bytes;
            return true;
        }
        // With nothing left, a later charge of one byte or more fails too.
        budget_ = 0;
        return fail("the decoded stream would take more than " + std::to_string(budgetTotal_) + " bytes of memory for " +
                    std::to_string(in_.size()) + " bytes of input");
    }

    bool fail(const std::string& what)
    {
        // The first error stays, being the closest to the cause. The constant false lets callers
        // report and leave with a single `return fail(...)`.
        if (error_.empty()) error_ = record_ + " at byte " + std::to_string(recordStart_) + ": " + what;
        return false;
    }

    bool need(std::size_t n, const char* what)
    {
        // Checks without consuming, so a caller can look at a byte before it decides how many to
        // take.
        if (left() >= n) return true;
        return fail("truncated: input ends at byte " + std::to_string(in_.size()) + " while reading " + what +
                    " (" + std::to_string(n) + " bytes needed, " + std::to_string(left()) + " left)");
    }

    bool u8(std::uint8_t& out, const char* what)
    {
        if (!need(1, what)) return false;
        out = in_[pos_++];
        return true;
    }

    bool raw(std::uint64_t& out, int size, const char* what)
    {
        if (!need(static_cast<std::size_t>(size), what)) return false;
        out = 0;
        // Each byte is widened to 64 bits before the shift, since shifting an int by 32 or more is
        // undefined. The bytes 34 12 give 0x1234.
        for (int i = 0; i < size; ++i) out |= std::uint64_t{in_[pos_ + i]} << (8 * i);
        pos_ += static_cast<std::size_t>(size);
        return true;
    }

    bool i32(std::int32_t& out, const char* what)
    {
        std::uint64_t v = 0;
        if (!raw(v, 4, what)) return false;
        // The step through uint32 keeps the bit pattern, so FF FF FF FF becomes -1.
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }

    bool count(std::int32_t& out, const char* what)
    {
        if (!i32(out, what)) return false;
        // Refused here so that callers may cast the count to an unsigned size.
        if (out < 0) return fail(std::string(what) + " is negative (" + std::to_string(out) + ")");
        return true;
    }

    bool text(std::string& out, const char* what)
    {
        // Seven bits a byte, at most five bytes, and the value must fit an int32.
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = 0;
            if (!u8(b, what)) return false;
            // Four bytes supply 28 bits, so a fifth may add just three more to stay within 31. A
            // fifth byte with its continuation bit set is above 0x07 as well, which also ends the
            // loop.
            if (i == 4 && b > 0x07) return fail(std::string("length prefix of ") + what + " is malformed");
            // Undoes the writer's grouping: AC 02 gives 0x2C plus 2 << 7, that is 44 + 256 = 300.
            length |= std::uint32_t{b & 0x7Fu} << (7 * i);
            if (!(b & 0x80)) break;
        }
        // Tested before memory is charged or taken, so a short input with a huge claimed length
        // costs nothing.
        if (length > left())
            return fail(std::string(what) + " claims " + std::to_string(length) + " bytes but only " +
                        std::to_string(left()) + " are left");
        if (!charge(length)) return false;
        out.assign(reinterpret_cast<const char*>(in_.data() + pos_), length);
        pos_ += length;
        return true;
    }

    bool primitiveType(PrimitiveType& out, const char* what)
    {
        std::uint8_t t = 0;
        if (!u8(t, what)) return false;
        // Stops Null, String and undefined values here, so that primitive() gets a type it can
        // decode.
        if (!isValuePrimitive(t)) return fail(std::string(what) + " " + std::to_string(t) + " is not a primitive value type");
        out = static_cast<PrimitiveType>(t);
        return true;
    }

    bool primitive(PrimitiveType type, PrimitiveValue& out)
    {
        out.type = type;
        switch (type) {
        case PrimitiveType::Boolean: {
            std::uint8_t b = 0;
            if (!u8(b, "a Boolean")) return false;
            out.data = b != 0;
            return true;
        }
        case PrimitiveType::Char: {
            std::uint8_t lead = 0;
            if (!need(1, "a Char")) return false;
            // Peeked at, not consumed, because the first byte decides how many belong to the
            // character.
            lead = in_[pos_];
            // The leading bits give the length: 0x41 is one byte, 0xC3 starts two, 0xE2 three and
            // 0xF0 four. A continuation byte such as 0x80 cannot start a character and gives 0.
            std::size_t size = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
            if (size == 0) return fail("Char at byte " + std::to_string(pos_) + " is not UTF-8");
            if (!need(size, "a Char")) return false;
            out.data = std::string(reinterpret_cast<const char*>(in_.data() + pos_), size);
            pos_ += size;
            return true;
        }
        case PrimitiveType::Decimal: {
            std::string s;
            if (!text(s, "a Decimal")) return false;
            out.data = std::move(s);
            return true;
        }
        case PrimitiveType::Single:
        case PrimitiveType::Double: {
            std::uint64_t v = 0;
            const bool single = type == PrimitiveType::Single;
            if (!raw(v, single ? 4 : 8, PrimitiveTypeName(type))) return false;
            // Both widths end up as double; a Single is rebuilt from its own 32 bits first and
            // then widened.
            out.data = single ? double{std::bit_cast<float>(static_cast<std::uint32_t>(v))} : std::bit_cast<double>(v);
            return true;
        }
        case PrimitiveType::SByte:
        case PrimitiveType::Int16:
        case PrimitiveType::Int32:
        case PrimitiveType::Int64:
        case PrimitiveType::TimeSpan: {
            const int size = fixedSize(type);
            std::uint64_t v = 0;
            if (!raw(v, size, PrimitiveTypeName(type))) return false;
            // Sign-extend from the wire width.
            const int shift = 64 - 8 * size;
            // Moves the value's sign bit to the top and back down, copying it on the way. For
            // Int16 FE FF the shift is 48 and 0xFFFE becomes -2; for 8-byte types the shift is 0.
            out.data = static_cast<std::int64_t>(v << shift) >> shift;
            return true;
        }
        case PrimitiveType::Byte:
        case PrimitiveType::UInt16:
        case PrimitiveType::UInt32:
        case PrimitiveType::UInt64:
        case PrimitiveType::DateTime: {
            std::uint64_t v = 0;
            if (!raw(v, fixedSize(type), PrimitiveTypeName(type))) return false;
            out.data = v;
            return true;
        }
        default: return fail(std::string("type ") + PrimitiveTypeName(type) + " cannot be read as a value");
        }
    }

    // Adds an empty object under its id and returns null, with the error set, when the id is 0 or
    // taken. Map nodes do not move, so the pointer stays good while nested records add more
    // objects.
    Object* create(std::int32_t id, Object::Kind kind, RecordType record)
    {
        // A map node holds the object and about four pointers more.
        if (!charge(sizeof(Object) + 4 * sizeof(void*))) return nullptr;
        if (id == 0) {
            fail("object id 0 is not allowed");
            return nullptr;
        }
        // try_emplace leaves an existing entry untouched, so a repeated id cannot overwrite the
        // earlier object.
        auto [it, inserted] = doc_.objects.try_emplace(id);
        if (!inserted) {
            fail("object id " + std::to_string(id) + " is already defined");
            return nullptr;
        }
        it->second.id = id;
        it->second.kind = kind;
        it->second.record = record;
        return &it->second;
    }

    bool library(std::size_t at)
    {
        Scope scope(*this, static_cast<std::uint8_t>(RecordType::BinaryLibrary), at);
        std::int32_t id = 0;
        std::string name;
        if (!i32(id, "the library id") || !text(name, "the library name")) return false;
        // emplace changes nothing when the id is taken, and its flag turns that into an error.
        if (!doc_.libraries.emplace(id, std::move(name)).second)
            return fail("library id " + std::to_string(id) + " is already defined");
        return true;
    }

    // Reads the header, then records up to MessageEnd, and last checks what can be known only at
    // the end: that referenced ids and the root exist.
    bool stream()
    {
        std::uint8_t first = 0;
        if (!u8(first, "the first record")) return false;
        if (first != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
            return fail("not an MS-NRBF stream: it starts with " + recordLabel(first) +
                        " instead of a SerializationHeaderRecord");
        {
            // The block ends this scope before the records start, so later errors are not blamed
            // on the header.
            Scope scope(*this, first, 0);
            std::int32_t headerId = 0, major = 0, minor = 0;
            if (!i32(doc_.rootId, "the root id") || !i32(headerId, "the header id") || !i32(major, "the major version") ||
                !i32(minor, "the minor version"))
                return false;
            if (major != 1 || minor != 0)
                return fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        }
        for (;;) {
            const std::size_t at = pos_;
            std::uint8_t type = 0;
            // Tested apart from u8() so that the message names the missing end record and not just
            // a truncated read.
            if (left() == 0) return fail("stream ends at byte " + std::to_string(at) + " without a MessageEnd record");
            if (!u8(type, "a record type")) return false;
            if (type == static_cast<std::uint8_t>(RecordType::MessageEnd)) break;
            if (type == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
                if (!library(at)) return false;
                continue;
            }
            // The id is not needed here, as the object is already filed in doc_ under it.
            if (isObjectRecord(type)) {
                std::int32_t id = 0;
                if (!objectRecord(type, at, id)) return false;
                continue;
            }
            // No scope is open at this level, so the place to blame is set by hand.
            record_ = "stream";
            recordStart_ = at;
            if (RecordTypeName(type))
                return fail(recordLabel(type) + " record cannot stand at the top level of a stream");
            return fail("unknown record type " + std::to_string(type));
        }
        record_ = "MessageEnd";
        // The type byte of MessageEnd has just been consumed, so the record began one byte back.
        recordStart_ = pos_ - 1;
        if (left() > 0) return fail(std::to_string(left()) + " unexpected bytes follow the end of the stream");
        // Left until now because a reference may point to an object further on. The stored offset
        // lets the error name the reference itself and not the end of the stream.
        for (const auto& [id, at] : references_) {
            if (!doc_.objects.count(id)) {
                record_ = "MemberReference";
                recordStart_ = at;
                return fail("refers to object id " + std::to_string(id) + ", which the stream never defines");
            }
        }
        // A root id of 0 means no root and passes, in line with create(), which gives no object
        // that id.
        if (doc_.rootId != 0 && !doc_.objects.count(doc_.rootId)) {
            record_ = "SerializationHeaderRecord";
            recordStart_ = 0;
            return fail("root object id " + std::to_string(doc_.rootId) + " is never defined");
        }
        return true;
    }

    // A member value or array element. Libraries declared on the way are taken in.
    // `nullRun` is non-null inside arrays, where ObjectNullMultiple may stand for several elements.
    bool value(Value& out, std::int32_t* nullRun)
    {
        // Loops because library records may stand before the value; each is taken in and the next
        // record is tried. Every other record ends the loop.
        for (;;) {
            const std::size_t at = pos_;
            std::uint8_t type = 0;
            if (!u8(type, "the record of a member value")) return false;
            switch (static_cast<RecordType>(type)) {
            case RecordType::BinaryLibrary:
                if (!library(at)) return false;
                continue;
            case RecordType::MemberReference: {
                Scope scope(*this, type, at);
                std::int32_t id = 0;
                if (!i32(id, "the referenced id")) return false;
                if (id == 0) return fail("refers to object id 0");
                // The list of references grows with the input and is counted like the document
                // itself.
                if (!charge(sizeof(std::pair<std::int32_t, std::size_t>))) return false;
                references_.emplace_back(id, at);
                out = Value{Value::Kind::Reference, {}, id};
                return true;
            }
            case RecordType::ObjectNull: out = Value{}; return true;
            case RecordType::ObjectNullMultiple:
            case RecordType::ObjectNullMultiple256: {
                Scope scope(*this, type, at);
                // A member holds one value, so classValues passes null here and a run is refused.
                if (!nullRun) return fail("may only stand inside an array");
                std::int32_t n = 0;
                if (type == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple)) {
                    if (!count(n, "the null count")) return false;
                } else {
                    std::uint8_t b = 0;
                    if (!u8(b, "the null count")) return false;
                    n = b;
                }
                // recordElements takes a run of 0 to mean one ordinary element, so an empty run
                // must not get that far.
                if (n < 1) return fail("null count is 0");
                *nullRun = n;
                out = Value{};
                return true;
            }
            case RecordType::MemberPrimitiveTyped: {
                Scope scope(*this, type, at);
                PrimitiveType t{};
                if (!primitiveType(t, "primitive type")) return false;
                // Kind and type come from the record itself, so this works without a declared
                // member type.
                out = Value{Value::Kind::Primitive, {}, 0};
                return primitive(t, out.primitive);
            }
            default: break;
            }
            if (isObjectRecord(type)) {
                std::int32_t id = 0;
                if (!objectRecord(type, at, id)) return false;
                // A nested object is not stored inline: the value keeps its id, just as a
                // reference does. It needs no entry in references_, since it has just been
                // defined.
                out = Value{Value::Kind::Reference, {}, id};
                return true;
            }
            if (RecordTypeName(type))
                return fail(recordLabel(type) + " at byte " + std::to_string(at) + " cannot stand as a member value");
            return fail("unknown record type " + std::to_string(type) + " at byte " + std::to_string(at));
        }
    }

    bool objectRecord(std::uint8_t type, std::size_t at, std::int32_t& id)
    {
        Scope scope(*this, type, at);
        // The scope above has already counted this record, so with a maxDepth of 2 a third nested
        // object fails. The bound keeps deeply nested input from using up the call stack.
        if (depth_ > limits_.maxDepth) return fail("records are nested deeper than " + std::to_string(limits_.maxDepth));
        switch (static_cast<RecordType>(type)) {
        case RecordType::ClassWithId: return classWithId(id);
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes: return classRecord(static_cast<RecordType>(type), id);
        case RecordType::BinaryObjectString: {
            std::string s;
            if (!i32(id, "the object id") || !text(s, "the string")) return false;
            // The object is created once its text has been read, so a truncated string leaves no
            // entry behind.
            Object* obj = create(id, Object::Kind::String, RecordType::BinaryObjectString);
            if (!obj) return false;
            obj->text = std::move(s);
            return true;
        }
        case RecordType::ArraySinglePrimitive: {
            std::int32_t length = 0;
            PrimitiveType t{};
            if (!i32(id, "the object id") || !count(length, "the array length") ||
                !primitiveType(t, "the element type"))
                return false;
            Object* obj = create(id, Object::Kind::PrimitiveArray, RecordType::ArraySinglePrimitive);
            return obj && primitiveElements(*obj, t, length);
        }
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString: {
            std::int32_t length = 0;
            if (!i32(id, "the object id") || !count(length, "the array length")) return false;
            // Strings and objects share one path; the elements are records in both, and
            // obj->record keeps which of the two it was.
            Object* obj = create(id, Object::Kind::ObjectArray, static_cast<RecordType>(type));
            return obj && recordElements(*obj, length);
        }
        case RecordType::BinaryArray: return binaryArray(id);
        default: return fail("is not an object record");
        }
    }

    bool primitiveElements(Object& obj, PrimitiveType type, std::int32_t length)
    {
        obj.elementType = type;
        // Variable-size elements take at least one byte each.
        const std::uint64_t minBytes = std::uint64_t(length) * std::uint64_t(std::max(1, fixedSize(type)));
        // Checked before the reserve: 1000 Int32 elements need 4000 bytes, and a shorter rest of
        // the input fails at once. The 64-bit product cannot overflow from an int32 length.
        if (minBytes > left())
            return fail("array of " + std::to_string(length) + " " + PrimitiveTypeName(type) + " elements needs " +
                        (fixedSize(type) ? "" : "at least ") + std::to_string(minBytes) + " bytes, but only " +
                        std::to_string(left()) + " are left");
        // A decoded PrimitiveValue is charged at its size in memory, which differs from its size
        // on the wire.
        if (!charge(std::uint64_t(length) * sizeof(PrimitiveValue))) return false;
        obj.primitives.reserve(static_cast<std::size_t>(length));
        for (std::int32_t i = 0; i < length; ++i) {
            PrimitiveValue v;
            if (!primitive(type, v)) return false;
            obj.primitives.push_back(std::move(v));
        }
        return true;
    }

    bool recordElements(Object& obj, std::int32_t length)
    {
        // A few bytes may stand for a long run of nulls, so the length alone proves little. With
        // 20 bytes left, an array claiming a million elements reserves just 20 and grows later as
        // needed.
        obj.elements.reserve(std::min<std::size_t>(static_cast<std::size_t>(length), left()));
        for (std::int32_t i = 0; i < length;) {
            std::int32_t run = 0;
            Value v;
            if (!value(v, &run)) return false;
            // An ordinary element costs one Value and a run costs one for each null, charged
            // before the vector grows.
            if (!charge(std::uint64_t(run > 0 ? run : 1) * sizeof(Value))) return false;
            if (run == 0) {
                obj.elements.push_back(std::move(v));
                ++i;
                continue;
            }
            // The run must fit what is left: with length 5 and 3 elements read, 2 nulls pass and 4
            // fail.
            if (run > length - i)
                return fail(std::to_string(run) + " nulls overrun the array (" + std::to_string(length - i) +
                            " elements left)");
            // Shared by all arrays of the stream, so many arrays with moderate runs are limited
            // like a single large one.
            nullBudget_ -= run;
            if (nullBudget_ < 0)
                return fail("more than " + std::to_string(limits_.maxNullElements) + " null array elements in the stream");
            // The new elements are default Values, which is what value() gives for a null.
            obj.elements.resize(obj.elements.size() + static_cast<std::size_t>(run));
            i += run;
        }
        return true;
    }

    bool binaryArray(std::int32_t& id)
    {
        std::uint8_t arrayType = 0;
        std::int32_t rank = 0, length = 0;
        if (!i32(id, "the object id") || !u8(arrayType, "the array kind") || !i32(rank, "the rank")) return false;
        // Single (0) and Jagged (1) arrays of rank 1; multi-dimensional and offset arrays are not supported.
        if ((arrayType != 0 && arrayType != 1) || rank != 1)
            return fail("only one-dimensional zero-based arrays are supported (kind " + std::to_string(arrayType) +
                        ", rank " + std::to_string(rank) + ")");
        if (!count(length, "the array length")) return false;
        MemberDecl element;
        // The element type comes in the same form as a member's type, but with its extra
        // information directly behind it.
        if (!binaryType(element.type, "the element type") || !additionalInfo(element)) return false;
        // Primitive elements follow as bare bytes. With any other type, including PrimitiveArray,
        // each element is a record.
        if (element.type == BinaryType::Primitive) {
            Object* obj = create(id, Object::Kind::PrimitiveArray, RecordType::BinaryArray);
            return obj && primitiveElements(*obj, element.primitive, length);
        }
        Object* obj = create(id, Object::Kind::ObjectArray, RecordType::BinaryArray);
        return obj && recordElements(*obj, length);
    }

    bool binaryType(BinaryType& out, const char* what)
    {
        std::uint8_t t = 0;
        if (!u8(t, what)) return false;
        // Relies on PrimitiveArray being the highest binary type; one added after it would be
        // refused here.
        if (t > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
            return fail(std::string(what) + " " + std::to_string(t) + " is not a binary type");
        out = static_cast<BinaryType>(t);
        return true;
    }

    bool additionalInfo(MemberDecl& m)
    {
        switch (m.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: return primitiveType(m.primitive, "the primitive type");
        case BinaryType::SystemClass: return text(m.typeName, "a system class name");
        case BinaryType::Class: {
            std::int32_t lib = 0;
            // The library id is read to get past it and is not kept; the member retains its class
            // name only.
            return text(m.typeName, "a class name") && i32(lib, "a member's library id");
        }
        default: return true;
        }
    }

    bool classRecord(RecordType type, std::int32_t& id)
    {
        auto meta = std::make_shared<ClassMeta>();
        meta->typed = type == RecordType::ClassWithMembersAndTypes || type == RecordType::SystemClassWithMembersAndTypes;
        std::int32_t memberCount = 0;
        if (!i32(id, "the object id") || !text(meta->name, "the class name") || !count(memberCount, "the member count"))
            return false;
        // The two checks and the charge come before the resize, so a false count cannot cause a
        // large allocation.
        if (memberCount > limits_.maxMembers)
            return fail("member count " + std::to_string(memberCount) + " is over the limit of " +
                        std::to_string(limits_.maxMembers));
        // Every member name takes at least its length byte.
        if (static_cast<std::size_t>(memberCount) > left())
            return fail("member count " + std::to_string(memberCount) + " exceeds the " + std::to_string(left()) +
                        " bytes left");
        if (!charge(sizeof(ClassMeta) + std::uint64_t(memberCount) * sizeof(MemberDecl))) return false;
        meta->members.resize(static_cast<std::size_t>(memberCount));
        for (auto& m : meta->members)
            if (!text(m.name, "a member name")) return false;
        if (meta->typed) {
            // Two passes, because all type bytes stand before the first piece of additional
            // information, as memberTypeInfo writes them.
            for (auto& m : meta->members)
                if (!binaryType(m.type, "the binary type")) return false;
            for (auto& m : meta->members)
                if (!additionalInfo(m)) return false;
        }
        if (type == RecordType::ClassWithMembersAndTypes || type == RecordType::ClassWithMembers) {
            std::int32_t lib = 0;
            if (!i32(lib, "the library id")) return false;
            // Libraries must come first in the stream, so this can be settled now, unlike object
            // references.
            if (!doc_.libraries.count(lib))
                return fail("library id " + std::to_string(lib) + " is not declared by an earlier BinaryLibrary");
            meta->libraryId = lib;
        }
        Object* obj = create(id, Object::Kind::Class, type);
        if (!obj) return false;
        // Registered before the values: a nested object of the same class may already reuse it.
        metas_[id] = meta;
        return classValues(*obj, *meta);
    }

    bool classWithId(std::int32_t& id)
    {
        std::int32_t metadataId = 0;
        if (!i32(id, "the object id") || !i32(metadataId, "the metadata id")) return false;
        auto it = metas_.find(metadataId);
        // Metadata has to come earlier: without the names and types, the values that follow could
        // not be decoded.
        if (it == metas_.end())
            return fail("metadata id " + std::to_string(metadataId) + " names no class record read before it");
        std::shared_ptr<const ClassMeta> meta = it->second;
        Object* obj = create(id, Object::Kind::Class, RecordType::ClassWithId);
        if (!obj) return false;
        // Also filed under the new id, so a later ClassWithId may name this object instead of the
        // first one. Both ids share one ClassMeta.
        metas_[id] = meta;
        return classValues(*obj, *meta);
    }

    bool classValues(Object& obj, const ClassMeta& meta)
    {
        // Every object gets its own copy of the class and member names.
        std::uint64_t copied = meta.name.size() + meta.members.size() * sizeof(Member);
        // A short ClassWithId record repeats all these names in memory, so the cost is counted per
        // object, not per declaration.
        for (const auto& decl : meta.members) copied += decl.name.size() + decl.typeName.size();
        if (!charge(copied)) return false;
        obj.className = meta.name;
        obj.libraryId = meta.libraryId;
        obj.members.reserve(meta.members.size());
        for (const auto& decl : meta.members) {
            Member m{decl.name, decl.type, decl.primitive, decl.typeName, {}};
            // Bare bytes are possible only where the record declared the type. An untyped class
            // has its primitives as MemberPrimitiveTyped records, which value() reads.
            if (meta.typed && decl.type == BinaryType::Primitive) {
                m.value.kind = Value::Kind::Primitive;
                if (!primitive(decl.primitive, m.value.primitive)) return false;
            } else if (!value(m.value, nullptr)) {
                return false;
            }
            // Added after its value is complete, so members keep the order of the declaration,
            // which is also the order of the values on the wire.
            obj.members.push_back(std::move(m));
        }
        return true;
    }

    // A view, so the caller's bytes must stay alive while the parser runs.
    std::span<const std::uint8_t> in_;
    Limits limits_;
    std::size_t pos_ = 0;
    std::string error_;
    std::string record_ = "stream";
    std::size_t recordStart_ = 0;
    int depth_ = 0;
    // Signed, so that recordElements can subtract first and then test for a value below zero.
    std::int64_t nullBudget_;
    // Must stay declared before budget_, which is initialised from it, as members are set up in
    // the order of declaration. Kept unchanged for the error message.
    std::uint64_t budgetTotal_;
    std::uint64_t budget_;
    Document doc_;
    // Keyed by object id. Class records and ClassWithId records both add entries, and those of one
    // class share the same ClassMeta.
    std::map<std::int32_t, std::shared_ptr<const ClassMeta>> metas_;
    std::vector<std::pair<std::int32_t, std::size_t>> references_;  // id, byte offset
};

}  // namespace

ReadResult Read(std::span<const std::uint8_t> bytes, const Limits& limits)
{
    // Turns exceptions from the parse into an error result without a document, so callers have one
    // way to look for failure.
    try {
        return Parser(bytes, limits).Run();
    } catch (const std::bad_alloc&) {
        return {std::nullopt, "out of memory while reading the stream"};
    } catch (...) {
        return {std::nullopt, "unexpected failure while reading the stream"};
    }
}

}  // namespace Nrbf
