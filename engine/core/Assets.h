#pragma once
#include <string>

// Where the game's asset folder is. Asset paths in templates are relative to it ("art/balloon.svg").
namespace Assets {
void SetRoot(const std::string& dir);
const std::string& Root();
// A second folder for files made at build time (synthesised sounds); searched after the root.
void SetGeneratedRoot(const std::string& dir);
const std::string& GeneratedRoot();
// Whether a relative asset path stays inside the asset folders: not empty, not absolute, no "..".
bool IsSafePath(const std::string& relative, std::string* error = nullptr);
// The path of an asset: in the root when it exists there, else in the generated root. A path that
// would leave the asset folders gives "", which no file read accepts.
std::string Path(const std::string& relative);
}  // namespace Assets

// Loads an asset of type T by its path. Each asset type specialises this next to its own header:
//   template <> struct AssetLoader<Sprite> { static std::shared_ptr<const Sprite> Load(const std::string&, std::string* error); };
template <class T>
struct AssetLoader;
