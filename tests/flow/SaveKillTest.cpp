// Kill -9 at any moment of a save, hundreds of times: the save file on disk is always the record
// before that save or the one it was writing, never damaged, and the next start reads it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "engine/platform/Files.h"
#include "game/flow/SaveLoadSystem.h"
#include "tests/support/TempDir.h"

namespace {
// In the child: the save and the step at which it kills itself (0: never, the parent kills it).
int killAtSave = 0;
const char* killAtStep = nullptr;
int saveIndex = 0;

int killInsideTheSave(const char* step)
{
    if (saveIndex == killAtSave && std::strcmp(step, killAtStep) == 0) ::raise(SIGKILL);
    return 0;
}

// Loads the save as a new run would, then finishes level after level, telling the parent each
// level that has been saved. Never returns.
[[noreturn]] void saveForever(int ackFd)
{
    if (killAtStep) Files::SetIoFaultHook(killInsideTheSave);
    UserData data = SaveLoadSystem::LoadAtStartup();
    for (;;) {
        ++saveIndex;
        ++data.currentLevelId;
        if (!data.Save()) ::_exit(3);
        const std::int32_t level = data.currentLevelId;
        if (::write(ackFd, &level, sizeof level) != sizeof level) ::_exit(4);
    }
}
}  // namespace

TEST(SaveKill, aSaveKilledAtAnyMomentLeavesTheOldRecordOrTheNew)
{
    TempDir dir;
    Files::SetDataDir(dir.path());
    const std::string path = SaveLoadSystem::Path("user_data");
    const char* const steps[] = {"open", "write", "fsync", "rename", "dirsync"};
    std::mt19937 rng(20261223);
    int kills = 0, insideTheSave = 0, lastLevel = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Two rounds in three die inside a save at a chosen step; the rest at a moment the parent picks.
        const bool inside = round % 3 != 2;
        killAtSave = 1 + static_cast<int>(rng() % 4);
        killAtStep = inside ? steps[rng() % std::size(steps)] : nullptr;
        const int acksBeforeKill = 1 + static_cast<int>(rng() % 5);
        const auto killDelay = static_cast<useconds_t>(rng() % 400);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            saveForever(fds[1]);
        }
        ::close(fds[1]);
        int acked = lastLevel, acks = 0;
        std::int32_t level = 0;
        while (::read(fds[0], &level, sizeof level) == sizeof level) {
            EXPECT_EQ(level, acked + 1);
            acked = level;
            if (!inside && ++acks == acksBeforeKill) {
                ::usleep(killDelay);  // somewhere in the next save or between two
                ::kill(child, SIGKILL);
            }
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
        ++kills;
        insideTheSave += inside;

        // What is on disk: the last acknowledged record, or the one being written when it died.
        UserDataResult onDisk = SaveLoadSystem::Load("user_data");
        ASSERT_TRUE(onDisk.userData) << onDisk.error;
        const int saved = onDisk.userData->currentLevelId;
        EXPECT_TRUE(saved == acked || saved == acked + 1) << "saved " << saved << ", acknowledged " << acked;
        ASSERT_FALSE(std::filesystem::exists(path + ".damaged"));
        lastLevel = saved;
    }
    EXPECT_GE(kills, 200);
    EXPECT_GE(insideTheSave, 100);
    // A killed save may leave its temporary file; the next start clears it and reads the record.
    EXPECT_EQ(SaveLoadSystem::LoadAtStartup().currentLevelId, lastLevel);
    EXPECT_FALSE(std::filesystem::exists(Files::TempPathFor(path)));
}
