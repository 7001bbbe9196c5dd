#pragma once
#include <functional>
#include <utility>
#include <vector>

// The listeners a widget calls when something happens to it (a click, a new value).
// Listeners run on a copy of the list, so one may add or remove listeners or destroy the widget.
template <class... Args>
class UIEvent {
public:
    void AddListener(std::function<void(Args...)> listener) { listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners.clear(); }
    bool hasListeners() const { return !listeners.empty(); }
    void Invoke(Args... args) const
    {
        if (listeners.empty()) return;
        const auto copy = listeners;
        for (const auto& listener : copy)
            if (listener) listener(args...);
    }

private:
    std::vector<std::function<void(Args...)>> listeners;
};
