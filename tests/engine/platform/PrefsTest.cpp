/*
 * Checks that preferences reach the disk and come back, and that a broken store does not block new
 * ones. Each test has its own data directory, and calling Load again stands for a restart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"

namespace {
class PrefsTest : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("plimzo-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    void SetUp() override
    {
        std::filesystem::create_directories(dir);
        Files::SetDataDir(dir.string());
        // Comes after the directory is set, so values held from an earlier test give way to this
        // empty one.
        Prefs::Load();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(PrefsTest, valuesSurviveAReloadAndMissingKeysReadTheirDefault)
{
    EXPECT_FALSE(Prefs::HasKey("sfx"));
    EXPECT_EQ(Prefs::GetInt("sfx", 7), 7);
    Prefs::SetInt("sfx", 1);
    Prefs::SetString("last_day_played", "20471");
    // No save is called between the sets and this reload, so setting a value must be enough to
    // store it.
    Prefs::Load();
    EXPECT_EQ(Prefs::GetInt("sfx"), 1);
    EXPECT_EQ(Prefs::GetString("last_day_played"), "20471");
    EXPECT_EQ(Prefs::GetInt("last_day_played", -1), -1) << "a string is not an integer";
    Prefs::DeleteKey("sfx");
    Prefs::Load();
    EXPECT_FALSE(Prefs::HasKey("sfx"));
}

TEST_F(PrefsTest, aDamagedStoreIsKeptAsideAndStartsEmpty)
{
    // The temporary stream closes at the end of this statement, so Load sees the whole text.
    std::ofstream(dir / "prefs.json") << "{ not json";
    std::string logged;
    Log::SetErrorSink([&](const std::string& m) { logged = m; });
    Prefs::Load();
    Log::SetErrorSink(nullptr);
    EXPECT_FALSE(Prefs::HasKey("music"));
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json.damaged"));
    EXPECT_NE(logged.find("prefs.json"), std::string::npos);
    Prefs::SetInt("music", 1);
    Prefs::Load();
    EXPECT_EQ(Prefs::GetInt("music"), 1);
}
}  // namespace
