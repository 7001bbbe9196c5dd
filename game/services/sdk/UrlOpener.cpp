/*
 * Checks an address, hands it to the installed opener or to SDL, and emits an event for either
 * outcome, refusals included. An empty reason stands for success; the caller's error is written
 * only on failure.
 */
#include "game/services/sdk/UrlOpener.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "engine/platform/EventLog.h"

namespace {
UrlOpener::Opener& opener()
{
    static UrlOpener::Opener o;
    return o;
}

bool accepted(const std::string& url)
{
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    // Spaces and control characters have no place in an address; refusing them keeps it one argument.
    const bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
    const std::size_t hostStart = url.find("://") + 3;
    return web && clean && url.size() > hostStart && url[hostStart] != '/';
}
}  // namespace

namespace UrlOpener {
bool Open(const std::string& url, std::string* error)
{
    std::string why;
    if (!accepted(url)) {
        why = "not an http or https address";
    } else if (opener() ? !opener()(url) : SDL_OpenURL(url.c_str()) != 0) {
        why = opener() ? "the system could not open it" : SDL_GetError();
    }
    const bool opened = why.empty();
    EventLog::Emit("open_url", {{"url", url}, {"opened", opened}});
    if (!opened && error) *error = why;
    return opened;
}

void SetOpener(Opener o) { opener() = std::move(o); }
}  // namespace UrlOpener
