#pragma once
#include <string>

class GamePlay;
class Level;
class Window;

// The level with the most bodies and joints once its ropes are built, found among the level files.
struct HeaviestLevel {
    std::string assetPath;  // "levels/level_04.json"
    int index = -1;         // its place in the game's list of levels
    int bodies = 0;         // Box2D bodies and joints of the level alone
    int joints = 0;
    int levelsCompared = 0;
};

// Stands the game up without a window, as the headless game starts: every component type, the
// project settings, the source tree's assets and a data directory of its own that goes at exit.
class BenchGame {
public:
    // Once, before any benchmark; false (with `error`) when the assets or settings are unusable.
    static bool Init(const std::string& generatedRoot, std::string* error);
    // Where the files made at build time (the font, the sounds) are for the program at `argv0`:
    // beside it, as for the game; empty when it cannot be found.
    static std::string GeneratedBeside(const char* argv0);
    static void Shutdown();
    // A clean engine with a physics world and one empty scene, and none of the game's scenes.
    static void Bare();
    // A clean engine with the game started as the player starts it: the boot scene, then the
    // game scene at its home screen. Null when the game scene did not come up.
    static GamePlay* Boot();
    // Builds every level file in the booted game and keeps the one with the most bodies and
    // joints after its first frame; computed once.
    static const HeaviestLevel& Heaviest();
    // Plays the heaviest level as a player reaches it: a save that has got that far, the game
    // booted to its home screen, a tap on the play button, the fade; then `frames` more frames.
    // Null when it fails.
    static Level* PlayHeaviest(int frames);
    static void Frames(int count);
    // Draws every frame from now on into the headless `window`, as the headless game draws a
    // screenshot, and adds the seconds each draw took to `drawSeconds`; turns drawing on.
    static void DrawInto(Window& window, double& drawSeconds);
    // Presses and releases the pointer on the active UI object `name`, as a tap, and runs a frame.
    static bool Tap(const std::string& name);
    static const std::string& DataDir();
    // A file beside the benchmark binary (screenshots).
    static std::string OutputPath(const std::string& name);
};
