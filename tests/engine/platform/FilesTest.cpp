/*
 * Checks reading with a size limit and atomic writing on a real temporary directory. A hook given
 * to Files hears the name of a write step and answers with an error number, or 0 to let it go on.
 * The tests use it to record the order of steps and to make one of them fail, then look at what is
 * left on disk.
 */
#include "engine/platform/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> steps;
// Names the step to fail; null lets them all pass.
const char* failAt = nullptr;

int recordStep(const char* step)
{
    steps.emplace_back(step);
    return failAt && steps.back() == failAt ? EIO : 0;
}

// The iterator's own open descriptor is counted too, but in both calls alike, so comparing two
// counts still shows a leak.
int openDescriptors() { return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator())); }
}  // namespace

TEST(Files, OnlyRegularFilesWithinTheLimitAreReadAndEveryRefusalNamesThePath)
{
    TempDir dir;
    fs::create_directory(dir.file("a-directory"));
    ::mkfifo(dir.file("a-fifo").c_str(), 0644);
    ASSERT_TRUE(Files::WriteAtomic(dir.file("big"), std::string(2000, 'x')));
    struct Case {
        const char* name;
        std::size_t limit;
        const char* reason;
    };
    const Case cases[] = {
        {"a-directory", Files::kDefaultReadLimit, "it is a directory"},
        {"a-fifo", Files::kDefaultReadLimit, "not a regular file"},  // would wait for a writer for ever
        {"big", 1000, "2000 bytes, over the limit of 1000"},
        {"missing", Files::kDefaultReadLimit, "No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(Files::ReadBytes(dir.file(c.name), &error, c.limit));
        EXPECT_NE(error.find("cannot read " + dir.file(c.name) + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The limit itself is allowed: 2000 bytes pass a limit of 2000.
    EXPECT_EQ(Files::ReadText(dir.file("big"), nullptr, 2000).value().size(), 2000u);
}

TEST(Files, AnAtomicWriteSyncsTheFileRenamesThenSyncsTheDirectory)
{
    TempDir dir;
    steps.clear();
    failAt = nullptr;
    Files::SetIoFaultHook(recordStep);
    EXPECT_TRUE(Files::WriteAtomic(dir.file("f"), std::string("new")));
    Files::SetIoFaultHook(nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"open", "write", "fsync", "rename", "dirsync"}));
    EXPECT_EQ(Files::ReadText(dir.file("f")).value(), "new");
}

TEST(Files, AFailedStepKeepsTheOldFileLeavesNoTemporaryFileAndClosesItsHandle)
{
    // "dirsync" is not in the list, because by then the rename has already put the new content in
    // place of the old.
    for (const char* step : {"open", "write", "fsync", "rename"}) {
        SCOPED_TRACE(step);
        TempDir dir;
        // Written while no hook is set, so the failing step left over from the previous pass does
        // not touch it.
        ASSERT_TRUE(Files::WriteAtomic(dir.file("f"), std::string("old")));
        const int before = openDescriptors();
        steps.clear();
        failAt = step;
        Files::SetIoFaultHook(recordStep);
        std::string error;
        EXPECT_FALSE(Files::WriteAtomic(dir.file("f"), std::string("new"), &error));
        Files::SetIoFaultHook(nullptr);
        EXPECT_NE(error.find(dir.file("f")), std::string::npos) << error;
        EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_EQ(Files::ReadText(dir.file("f")).value(), "old");
        EXPECT_FALSE(fs::exists(dir.file("f.tmp")));
    }
    failAt = nullptr;
}
