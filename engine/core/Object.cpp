/*
 * Gives each object a slot on construction and frees it on destruction. Freed slots are reused
 * last in, first out, and the raised generation tells occupants apart: when the object in slot 5
 * dies at generation 1, the next one there has 2.
 */
#include "engine/core/Object.h"

namespace {
std::vector<std::uint32_t>& freeSlots()
{
    static std::vector<std::uint32_t> slots;
    return slots;
}
}  // namespace

Object::Object()
{
    auto& slots = detail::objectSlots();
    if (slots.empty()) slots.emplace_back();  // slot 0 is never used
    auto& free = freeSlots();
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[slot].object = this;
    generation = slots[slot].generation;
}

Object::~Object()
{
    auto& slots = detail::objectSlots();
    slots[slot].object = nullptr;
    if (++slots[slot].generation == 0) slots[slot].generation = 1;  // 0 means "empty Ref"
    freeSlots().push_back(slot);
    ++detail::objectDeaths;
}
