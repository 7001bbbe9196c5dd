#pragma once
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/core/Fields.h"

// Reads an enumeration field given either by name ("Sliced") or by number.
template <class E>
void EnumField(Fields& f, const char* name, E& value, std::initializer_list<std::pair<const char*, E>> names)
{
    if (f.has(name) && f.json().at(name).is_string()) {
        const std::string given = f.json().at(name).get<std::string>();
        for (const auto& [n, e] : names)
            if (given == n) {
                value = e;
                return;
            }
        f.fail(name, "unknown value \"" + given + "\"");
    }
    f(name, value);
}
