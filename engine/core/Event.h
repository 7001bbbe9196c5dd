#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// A multicast event. Subscribing returns a token for unsubscribing; callbacks added or removed
// while it is raised take effect from the next raise.
template <class... Args>
class Event {
public:
    using Token = std::uint64_t;

    Token Subscribe(std::function<void(Args...)> callback)
    {
        listeners.push_back({++lastToken, std::move(callback)});
        return lastToken;
    }
    void Unsubscribe(Token token)
    {
        for (auto it = listeners.begin(); it != listeners.end(); ++it)
            if (it->token == token) {
                listeners.erase(it);
                return;
            }
    }
    bool hasSubscribers() const { return !listeners.empty(); }
    void Raise(Args... args) const
    {
        if (listeners.empty()) return;
        auto copy = listeners;
        for (auto& l : copy) l.callback(args...);
    }
    void Clear() { listeners.clear(); }

private:
    struct Listener {
        Token token;
        std::function<void(Args...)> callback;
    };
    std::vector<Listener> listeners;
    Token lastToken = 0;
};

// A multicast event of parameterless callbacks.
using Gen = Event<>;
