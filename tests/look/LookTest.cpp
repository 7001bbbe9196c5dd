// Drawn frames of three frozen levels against reference images, so a faster way of drawing that
// changes what the player sees is caught. The levels here are copies kept apart from the shipped
// ones and are drawn with no UI over them: edits to the level set or the screens leave them alone.
//
// After a change of look that is meant, rewrite the references with
//   PLIMZO_WRITE_LOOK_REFERENCES=1 build/plimzo_tests --gtest_filter='Look*'
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "tests/support/GameFixture.h"

namespace {
const std::string lookDir = std::string(PLIMZO_SOURCE_DIR) + "/tests/look/";
constexpr int kFramesPlayed = 40;  // long enough for ropes to bend and people to swing

struct FrameDiff {
    long differing = 0;  // pixels with a channel off by more than `kChannelSlack`
    double meanAbs = 0;  // mean channel difference over the frame
};
constexpr int kChannelSlack = 40;
// Rounding in a new drawing path moves edges by a pixel at most (a picture copied at its own size
// rather than stretched by one pixel changes about 3,000 edge pixels of a frame); a missing rope
// changes over 40,000, the whole frame moved by two pixels about 18,000.
constexpr long kMaxDiffering = 4000;
constexpr double kMaxMeanAbs = 0.5;

FrameDiff compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    FrameDiff d;
    if (a.size() != b.size() || a.empty()) {
        d.differing = static_cast<long>(std::max(a.size(), b.size()));
        d.meanAbs = 255;
        return d;
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a[i] >> shift) & 0xff), cb = static_cast<int>((b[i] >> shift) & 0xff);
            const int diff = std::abs(ca - cb);
            sum += diff;
            worst = std::max(worst, diff);
        }
        if (worst > kChannelSlack) ++d.differing;
    }
    d.meanAbs = sum / (3.0 * static_cast<double>(a.size()));
    return d;
}

// The frame beside a copy where each pixel off by more than the slack is red; written to the
// working directory when a frame does not match.
void writeDiff(const std::string& name, const std::vector<std::uint32_t>& frame, const std::vector<std::uint32_t>& ref)
{
    if (frame.size() != ref.size()) return;
    std::vector<std::uint32_t> marked(frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((frame[i] >> shift) & 0xff) - static_cast<int>((ref[i] >> shift) & 0xff)));
        marked[i] = worst > kChannelSlack ? 0xffff0000u : (0xff000000u | ((frame[i] >> 2) & 0x3f3f3f));
    }
    for (auto* pixels : {&frame, static_cast<const std::vector<std::uint32_t>*>(&marked)}) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels->data()), 1080, 1920, 32, 1080 * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (!s) continue;
        IMG_SavePNG(s, (name + (pixels == &frame ? ".frame.png" : ".diff.png")).c_str());
        SDL_FreeSurface(s);
    }
}

bool similar(const FrameDiff& d) { return d.differing <= kMaxDiffering && d.meanAbs <= kMaxMeanAbs; }

// Between renderers: OpenGL samples pictures at their float positions and smooths edges its own
// way, which moves 8,000 to 11,000 edge pixels of these frames past the slack (mean difference
// below 0.5); a missing rope still changes over 40,000.
bool similarAcrossRenderers(const FrameDiff& d) { return d.differing <= 20000 && d.meanAbs <= 1.0; }

bool loadPng(const std::string& path, int w, int h, std::vector<std::uint32_t>& out)
{
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return false;
    const bool sized = s->w == w && s->h == h;
    if (sized) {
        out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(&out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)],
                        static_cast<const Uint8*>(s->pixels) + y * s->pitch, static_cast<std::size_t>(w) * 4);
    }
    SDL_FreeSurface(s);
    return sized;
}

class Look : public GameFixture {
protected:
    Window window;

    void SetUp() override
    {
        GameFixture::SetUp();
        std::string error;
        WindowOptions options;
        options.headless = true;  // 1080 x 1920, software renderer
        ASSERT_TRUE(window.Open(options, &error)) << error;
        Random::InitState(1);
    }
    void TearDown() override
    {
        Engine::Get().Reset();  // drawables leave the renderer before the window closes
        GameFixture::TearDown();
    }

    // The level as the game scene stages it: its camera and background, the people dressed in
    // the first skin set, played for a moment, then drawn alone.
    void drawLevel(const std::string& file, std::vector<std::uint32_t>& frame, const char* removeRope = nullptr)
    {
        std::string error;
        auto text = Files::ReadText(lookDir + file, &error);
        ASSERT_TRUE(text) << error;
        nlohmann::json level = nlohmann::json::parse(*text);
        if (removeRope) {
            auto& children = level["children"];
            for (auto it = children.begin(); it != children.end(); ++it)
                if (it->value("id", "") == removeRope) {
                    children.erase(it);
                    break;
                }
        }
        make({{"name", "Main Camera"},
              {"components", {{{"type", "Camera"}, {"orthographicSize", 9.6}, {"backgroundColor", "#7ccaf0"}}}}},
             "camera.json");
        make({{"template", "templates/background.json"}}, "background.json");
        make({{"name", "GameManager"}, {"components", {{{"type", "GameManager"}}}}}, "manager.json");
        GameObject* gp =
            make({{"name", "GamePlay"},
                  {"components",
                   {{{"type", "GamePlay"},
                     {"gameSetting", "settings/game_setting.json"},
                     {"ropePrefab", "templates/rope_light.json"},
                     {"skinDatas", {{{"skinDAs", {"skins/classic/bad.json", "skins/classic/good.json"}}}}}}}}},
                 "gameplay.json");
        auto* game = gp->GetComponent<GamePlay>();
        game->levelPrefabs.push_back(Template::FromJson(level, file));
        game->play(0);
        ASSERT_TRUE(game->playingLevel()) << file;
        frames(kFramesPlayed);
        Camera* cam = Camera::main();
        ASSERT_TRUE(cam);
        window.renderer().RenderFrame(cam->backgroundColor);
        ASSERT_TRUE(window.renderer().ReadFrame(frame, &error)) << error;
    }

    std::vector<std::uint32_t> reference(const std::string& level)
    {
        std::vector<std::uint32_t> ref;
        const std::string png = lookDir + level.substr(0, level.size() - 5) + ".png";
        EXPECT_TRUE(loadPng(png, 1080, 1920, ref)) << "no 1080x1920 reference image " << png;
        return ref;
    }
};

const char* const levels[] = {"ropes_between_people.json", "four_people.json", "spikes.json"};

TEST_F(Look, eachLevelIsDrawnAsItsReferenceImage)
{
    const bool write = std::getenv("PLIMZO_WRITE_LOOK_REFERENCES") != nullptr;
    for (const char* level : levels) {
        SCOPED_TRACE(level);
        std::vector<std::uint32_t> frame;
        drawLevel(level, frame);
        const std::string name = std::string(level).substr(0, std::string(level).size() - 5);
        if (write) {
            std::string error;
            ASSERT_TRUE(window.renderer().SaveScreenshot(lookDir + name + ".png", &error)) << error;
        } else {
            const std::vector<std::uint32_t> ref = reference(level);
            const FrameDiff d = compare(frame, ref);
            EXPECT_TRUE(similar(d)) << d.differing << " pixels differ, mean difference " << d.meanAbs << "; the frame and the "
                                    << "differing pixels are in look_" << name << ".frame.png and .diff.png";
            if (!similar(d)) writeDiff("look_" + name, frame, ref);
        }
        Engine::Get().Reset();
        Physics2D::Install();
        Engine::Get().CreateScene("test", 1);
    }
    if (write) GTEST_SKIP() << "references written to " << lookDir;
}

// Where the machine has an accelerated renderer (a display with OpenGL), it draws the levels as the
// software renderer drew the references. Headless there is none, and the test says so.
class LookAccelerated : public Look {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        std::string error;
        WindowOptions options;
        options.software = false;
        if (!window.Open(options, &error)) GTEST_SKIP() << "no window here: " << error;
        if (window.renderer().name() == "software")
            GTEST_SKIP() << "no accelerated renderer on the " << SDL_GetCurrentVideoDriver()
                         << " video driver; run on a display with OpenGL, e.g. xvfb-run with SDL_VIDEODRIVER=x11";
        Random::InitState(1);
    }
};

TEST_F(LookAccelerated, drawsEachLevelAsTheSoftwareReference)
{
    for (const char* level : levels) {
        SCOPED_TRACE(level);
        std::vector<std::uint32_t> frame;
        drawLevel(level, frame);
        const FrameDiff d = compare(frame, reference(level));
        std::cout << window.renderer().name() << " against software, " << level << ": " << d.differing
                  << " pixels differ, mean difference " << d.meanAbs << "\n";
        const std::string name = std::string(level).substr(0, std::string(level).size() - 5);
        EXPECT_TRUE(similarAcrossRenderers(d)) << d.differing << " pixels differ, mean difference " << d.meanAbs
                                               << "; the frame and the differing pixels are in look_accelerated_" << name
                                               << ".frame.png and .diff.png";
        if (!similarAcrossRenderers(d)) writeDiff("look_accelerated_" + name, frame, reference(level));
        Engine::Get().Reset();
        Physics2D::Install();
        Engine::Get().CreateScene("test", 1);
    }
}

// The comparison must be tight enough to see a change a player would notice.
TEST_F(Look, aMissingRopeOrAShiftedFrameIsCaught)
{
    std::vector<std::uint32_t> frame;
    drawLevel("ropes_between_people.json", frame, "r3");
    const std::vector<std::uint32_t> ref = reference("ropes_between_people.json");
    EXPECT_FALSE(similar(compare(frame, ref))) << "a level drawn without one of its ropes passed";
    EXPECT_FALSE(similarAcrossRenderers(compare(frame, ref))) << "a level drawn without one of its ropes passed across renderers";

    std::vector<std::uint32_t> shifted(ref.size());
    for (std::size_t i = 0; i < ref.size(); ++i) shifted[i] = ref[i >= 2 ? i - 2 : 0];
    EXPECT_FALSE(similar(compare(shifted, ref))) << "the reference moved two pixels passed";
    EXPECT_TRUE(similar(compare(ref, ref)));
}
}  // namespace
