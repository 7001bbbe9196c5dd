#pragma once
#include <memory>
#include <string>
#include <utility>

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
// Whether the asset is a file that can be looked for: a safe path with a file behind it.
bool Exists(const std::string& relative, std::string* error = nullptr);
// Logs that an asset read on first use could not be read.
void ReportLateFailure(const std::string& relative, const std::string& error);
}  // namespace Assets

// Loads an asset of type T by its path. Each asset type specialises this next to its own header:
//   template <> struct AssetLoader<Sprite> { static std::shared_ptr<const Sprite> Load(const std::string&, std::string* error); };
template <class T>
struct AssetLoader;

// An asset named in a template but read when first used. Loading the template checks only that
// the file is there, so a scene can name many (every skin set's rigs, every level) and pay at
// start only for those it shows.
template <class T>
class LazyAsset {
public:
    LazyAsset() = default;
    explicit LazyAsset(std::string relative) : assetPath(std::move(relative)) {}
    // One already loaded (made in code).
    LazyAsset(std::shared_ptr<const T> asset) : loaded(std::move(asset)) {}

    // "" for one made in code.
    const std::string& path() const { return assetPath; }
    bool empty() const { return assetPath.empty() && !loaded; }
    // The asset, read on the first call; null, logged once, when its file is broken.
    const std::shared_ptr<const T>& get() const
    {
        if (!loaded && !failed && !assetPath.empty()) {
            std::string error;
            loaded = AssetLoader<T>::Load(assetPath, &error);
            failed = !loaded;
            if (failed) Assets::ReportLateFailure(assetPath, error);
        }
        return loaded;
    }

private:
    std::string assetPath;
    mutable std::shared_ptr<const T> loaded;
    mutable bool failed = false;
};
