// Synthesises every sound and music clip of the game into a folder, as 16-bit PCM WAV files.
// Runs at build time; the output depends on nothing but this code (all noise is seeded).
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tools/synth/Effects.h"
#include "tools/synth/Music.h"
#include "tools/synth/Output.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: plimzo_synth OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "plimzo_synth: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    std::vector<synth::NamedSound> effects;
    std::thread effectsWorker([&effects] { effects = synth::makeEffects(); });
    auto clips = synth::makeMusic();
    effectsWorker.join();
    for (auto& e : effects) clips.push_back(std::move(e));
    for (auto& clip : clips) {
        synth::finish(clip.sound);
        std::string error;
        if (!synth::writeWav(dir + "/" + clip.name + ".wav", clip.sound, &error)) {
            std::fprintf(stderr, "plimzo_synth: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("plimzo_synth: %zu clips in %s\n", clips.size(), dir.c_str());
    return 0;
}
