/*
 * Checks that a GameSetting loads from JSON with its layer names turned into indices and masks and
 * its sounds into clips, and that a bad file fails with an error pointing at the cause. SetUp()
 * loads the project before each test because the expected layers are looked up there. The failure
 * test then moves only the asset root, to a scratch folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/core/Project.h"
#include "game/core/GameSetting.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace {
// The shipped settings asset, read the way the game reads it: assets from the source tree,
// synthesised sounds from the build tree beside the game binary.
class GameSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Audio::Close();
        Assets::SetRoot(PLIMZO_SOURCE_DIR "/assets");
        Assets::SetGeneratedRoot((std::filesystem::path(PLIMZO_BINARY).parent_path() / "generated").string());
        std::string error;
        // A fatal failure in SetUp() keeps the test body from running, so a project that does not
        // load is not reported as wrong layers.
        ASSERT_TRUE(Project::Get().Load(Assets::Path("project.json"), &error)) << error;
    }
};

TEST_F(GameSettingTest, theShippedSettingResolvesItsLayersAndEveryClip)
{
    std::string error;
    auto setting = AssetLoader<GameSetting>::Load("settings/game_setting.json", &error);
    // Fatal, since everything below dereferences the setting.
    ASSERT_TRUE(setting) << error;
    // groundLayer holds a layer's index, while the LM fields hold masks: index 3 would be the mask
    // 8.
    const auto bit = [](const char* layer) { return 1 << Project::Get().LayerIndex(layer); };
    EXPECT_EQ(setting->groundLayer, Project::Get().LayerIndex("Ground"));
    EXPECT_EQ(setting->ropeLM, bit("Rope"));
    EXPECT_EQ(setting->humanLM, bit("Human"));
    EXPECT_EQ(setting->trapLM, bit("Trap"));
    EXPECT_EQ(setting->groundLM, bit("Ground"));
    EXPECT_EQ(setting->rayBlockLM, bit("Ground") | bit("Trap") | bit("RayBlock"));
    EXPECT_EQ(setting->endGameSkinSet, 10);
    EXPECT_EQ(setting->skinOfferSpace, 3);

    // Each field is paired with the name its clip must carry, so two fields with swapped sounds
    // fail even though both load.
    const std::pair<const char*, const AudioClipRef*> singles[] = {
        {"balloon", &setting->balloon}, {"catch_rope", &setting->catchRope}, {"drop", &setting->drop},
        {"item_drop", &setting->itemDrop}, {"combat", &setting->combat}, {"stuck", &setting->stuck},
        {"hint", &setting->hint}, {"lose", &setting->lose}, {"win", &setting->win}, {"correct", &setting->correct},
    };
    for (const auto& [name, clip] : singles) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(*clip);
        EXPECT_EQ((*clip)->name(), name);
        // Catches a clip that loads but holds next to no sound.
        EXPECT_GT((*clip)->length(), 0.05f);
    }
    const std::tuple<const char*, const std::vector<AudioClipRef>*, std::size_t> lists[] = {
        {"cut_", &setting->cuts, 3}, {"swoosh_", &setting->swooshes, 3}, {"hit_", &setting->hits, 3},
        {"walk_", &setting->walks, 2}, {"music_", &setting->musics, 3},
    };
    for (const auto& [prefix, list, count] : lists) {
        SCOPED_TRACE(prefix);
        // The count has to be fatal, because the loop below indexes the list up to it.
        ASSERT_EQ(list->size(), count);
        // Names count from 1 and the list from 0, so cuts[0] must be "cut_1".
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ((*list)[i]->name(), prefix + std::to_string(i + 1));
    }
    for (const auto& track : setting->musics) {
        EXPECT_GE(track->length(), 30.0f) << track->name();
        EXPECT_LE(track->length(), 60.0f) << track->name();
    }
}

TEST_F(GameSettingTest, aBrokenSettingNamesTheFileAndTheField)
{
    audiotest::ScratchDir dir;
    // The project from SetUp() stays loaded, so "Rope" is still a known layer and only "Ropes" is
    // at fault.
    Assets::SetRoot(dir.path());
    struct Case {
        const char* text;
        std::vector<std::string> mentions;
    };
    // Each case lists fragments the error must contain, not its full wording. In the sounds case
    // the fault is expected at the second entry, cuts[1], counted from 0.
    const Case cases[] = {
        {R"({"ropeLM": ["Rope", "Ropes"]})", {"broken.json", "ropeLM", "Ropes"}},
        {R"({"groundLayer": "Sky"})", {"broken.json", "groundLayer", "Sky"}},
        {R"({"cuts": ["sounds/cut_1.wav", "sounds/cut_9.wav"]})", {"broken.json", "cuts[1]", "sounds/cut_9.wav"}},
        {R"({"endGameSkinSet": "ten"})", {"broken.json", "endGameSkinSet"}},
        {R"([1, 2])", {"broken.json", "not a JSON object"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        audiotest::writeFile(dir.file("broken.json"), std::vector<std::uint8_t>(text.begin(), text.end()));
        std::string error;
        EXPECT_FALSE(AssetLoader<GameSetting>::Load("broken.json", &error));
        for (const auto& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << error;
    }
    // A file that does not exist must also be named in the error, not just fail to load.
    std::string error;
    EXPECT_FALSE(AssetLoader<GameSetting>::Load("missing.json", &error));
    EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
}
}  // namespace
