/*
 * Checks the event log from both ends: the text and JSON handed to listeners, and the lines
 * written to a file. Emit takes either a list of fields or a ready JSON value, and the two ways
 * must give the same line. Listeners are kept by id and must be removed by whoever added them. The
 * last test follows what happens when a listener changes that set, or emits again, while an event
 * is being delivered.
 */
#include "engine/platform/EventLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/routine/Time.h"
#include "tests/support/TempDir.h"

using nlohmann::json;

namespace {
// Collects what listeners of both kinds see, and stops listening at the end of the scope.
struct Seen {
    std::vector<std::string> texts;
    std::vector<json> lines;
    // Declared after the vectors, so they exist before a listener can write to them. The listeners
    // hold this, so the object must stay where it was built until the destructor has removed them.
    int textId = EventLog::AddTextListener([this](std::string_view, std::string_view l) { texts.emplace_back(l); });
    int lineId = EventLog::AddListener([this](const std::string&, const json& l) { lines.push_back(l); });
    ~Seen()
    {
        EventLog::RemoveListener(textId);
        EventLog::RemoveListener(lineId);
    }
};
}  // namespace

TEST(EventLog, FieldsWrittenWithoutJsonGiveTheSameLineAsTheJsonLibrary)
{
    Time::Reset();
    // A time that is not a round number makes both ways of writing agree on the time field's
    // digits as well.
    Time::BeginFrame(1.23456f);
    const std::string bad = "caf\xC3\xA9 \xFF\xFE end";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void()> fast;  // through fields
        json fields;                 // the same fields as a JSON value
    };
    // The JSON twin of a repeated field also keeps the first value, since building an object from
    // a list does not overwrite a key already there.
    const Case cases[] = {
        {"no fields", [] { EventLog::Emit("e"); }, json::object()},
        {"text with escapes", [] { EventLog::Emit("e", {{"s", "a\"b\\c\n\t\r\b\f\x01\x1f\x7f"}}); },
         {{"s", "a\"b\\c\n\t\r\b\f\x01\x1f\x7f"}}},
        {"text past ASCII and bad UTF-8", [&] { EventLog::Emit("e", {{"s", bad}}); }, {{"s", bad}}},
        {"numbers", [] { EventLog::Emit("e", {{"i", -42}, {"u", 18446744073709551615ull}, {"f", 0.1f}, {"z", -0.0}}); },
         {{"i", -42}, {"u", 18446744073709551615ull}, {"f", 0.1f}, {"z", -0.0}}},
        {"small, large and whole reals",
         [] { EventLog::Emit("e", {{"a", 1e-5}, {"b", 1e20}, {"c", 3.0}, {"d", 123456789012345678.0}}); },
         {{"a", 1e-5}, {"b", 1e20}, {"c", 3.0}, {"d", 123456789012345678.0}}},
        {"not a number", [&] { EventLog::Emit("e", {{"n", nan}}); }, {{"n", nan}}},
        {"truth values", [] { EventLog::Emit("e", {{"yes", true}, {"no", false}}); }, {{"yes", true}, {"no", false}}},
        {"keys sorted, fixed keys among them", [] { EventLog::Emit("e", {{"zz", 1}, {"aa", 2}, {"ev", 3}, {"fz", 4}}); },
         {{"zz", 1}, {"aa", 2}, {"ev", 3}, {"fz", 4}}},
        {"a repeated field: the first wins", [] { EventLog::Emit("e", {{"k", 1}, {"k", 2}}); }, {{"k", 1}, {"k", 2}}},
        {"a field named like a fixed key replaces it", [] { EventLog::Emit("e", {{"frame", "mine"}, {"time", 7}}); },
         {{"frame", "mine"}, {"time", 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen fast, slow;
        c.fast();
        EventLog::Emit("e", c.fields);
        // The collector hears both calls: index 0 is the line written from fields, index 1 the one
        // from the JSON value.
        ASSERT_EQ(fast.texts.size(), 2u);
        EXPECT_EQ(fast.texts[0], fast.texts[1]);
        ASSERT_EQ(fast.lines.size(), 2u);
        // Dumped: not a number is unequal to itself.
        const auto dump = [](const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); };
        // The dump writes NaN as null, and its replace handler puts a substitute character for bad
        // UTF-8 where the default would throw.
        EXPECT_EQ(dump(fast.lines[0]), dump(fast.lines[1]));
        EXPECT_EQ(fast.texts[1], dump(fast.lines[1]));
    }
}

TEST(EventLog, TheFileGetsOneLinePerEvent)
{
    TempDir dir;
    ASSERT_TRUE(EventLog::Open(dir.file("events.jsonl")));
    Time::Reset();
    EventLog::Emit("at_rest", {{"waits", "cut"}});
    EventLog::Emit("bodies", {{"bodies", json::array({1, 2})}});
    // Closed before reading, so the lines are complete in the file.
    EventLog::Close();
    std::ifstream in(dir.file("events.jsonl"));
    std::string a, b, rest;
    std::getline(in, a);
    std::getline(in, b);
    // The keys are in alphabetical order, so "waits" comes after the fixed keys and "bodies" in
    // the next line before them. Right after a reset the frame is 0 and the time 0.0.
    EXPECT_EQ(a, R"({"event":"at_rest","frame":0,"time":0.0,"waits":"cut"})");
    EXPECT_EQ(b, R"({"bodies":[1,2],"event":"bodies","frame":0,"time":0.0})");
    EXPECT_FALSE(std::getline(in, rest));
}

TEST(EventLog, ListenersAddedOrRemovedWhileAnEventIsDeliveredTakeEffectAfterIt)
{
    std::vector<std::string> order;
    int late = 0, self = 0;
    // The id is captured by reference because it is known only once AddTextListener has returned,
    // which is before any event is sent.
    self = EventLog::AddTextListener([&](std::string_view event, std::string_view) {
        order.push_back("self:" + std::string(event));
        if (event != "first") return;
        EventLog::RemoveListener(self);
        late = EventLog::AddTextListener([&](std::string_view e, std::string_view) { order.push_back("late:" + std::string(e)); });
        EventLog::Emit("nested");  // delivered to the others, not to the listener just removed
    });
    const int other = EventLog::AddTextListener([&](std::string_view e, std::string_view line) {
        order.push_back("other:" + std::string(e));
        EXPECT_EQ(json::parse(line).at("event"), e);  // a nested event does not overwrite the outer line
    });
    EventLog::Emit("first");
    EventLog::Emit("second");
    EventLog::RemoveListener(other);
    EventLog::RemoveListener(late);
    EventLog::Emit("third");
    // "nested" reaches other before "first" does, because it is sent while self is still handling
    // "first". The late listener hears neither of them and starts with "second"; by "third" nobody
    // is left.
    const std::vector<std::string> expected = {"self:first", "other:nested", "other:first", "other:second", "late:second"};
    EXPECT_EQ(order, expected);
}
