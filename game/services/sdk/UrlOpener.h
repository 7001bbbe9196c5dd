#pragma once
#include <functional>
#include <string>

// Opens web pages in the system's browser. Only http and https addresses are opened, and never
// through a shell, so a configured address cannot run anything.
namespace UrlOpener {
// False, with the reason, when the address is refused or the system could not open it.
bool Open(const std::string& url, std::string* error = nullptr);
// Replaces what actually opens an accepted address (SDL_OpenURL); null brings it back.
using Opener = std::function<bool(const std::string& url)>;
void SetOpener(Opener opener);
}  // namespace UrlOpener
