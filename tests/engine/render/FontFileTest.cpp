/*
 * Fills a temporary asset folder with one real font and five bad entries, then measures the same
 * text with each through a Renderer that has no window. A log sink collects the errors, and the
 * loop expects a zero height and a single message for each bad file, with nothing added when a
 * second size is asked for.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"

namespace {
// A font file that is not a font file: each is refused with the path named, and nothing blocks.
TEST(FontFile, aFontIsReadThroughTheFileLayerAndABadOneIsNamedNotOpened)
{
    TempDir assets;
    std::filesystem::create_directories(assets.file("fonts"));
    std::filesystem::copy_file(PLIMZO_FONT, assets.file("fonts/good.otf"));
    // Opening a pipe for reading blocks until a writer comes, so a loader that opened before
    // checking the kind of file would hang here.
    ASSERT_EQ(::mkfifo(assets.file("fonts/pipe.otf").c_str(), 0600), 0);
    {
        std::ofstream big(assets.file("fonts/huge.otf"), std::ios::binary);
        // Seeking to 67108863 and writing one byte gives a file of 67108864 bytes without writing
        // the rest.
        big.seekp((64u << 20) - 1);
        big.put('\0');
    }
    std::ofstream(assets.file("fonts/empty.otf")).close();
    { std::ofstream(assets.file("fonts/junk.otf")) << "not a font at all"; }
    std::filesystem::create_directories(assets.file("fonts/dir.otf"));
    Assets::SetRoot(assets.path());
    Assets::SetGeneratedRoot(assets.path());

    std::vector<std::string> errors;
    Log::SetErrorSink([&](const std::string& m) { errors.push_back(m); });
    Renderer offline;  // text is measured without a window
    EXPECT_GT(offline.MeasureText("Level 1", "fonts/good.otf", 40).x, 0);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(errors.empty()) << errors.front();

    struct Case {
        const char* file;
        const char* why;
    } cases[] = {
        {"pipe.otf", "not a regular file"},
        {"huge.otf", "over the limit"},
        {"empty.otf", "empty"},
        {"junk.otf", ""},
        {"dir.otf", "directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        errors.clear();
        const std::string path = std::string("fonts/") + c.file;
        EXPECT_EQ(offline.MeasureText("Level 1", path, 40).y, 0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(assets.file(path)), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
        // Other sizes of the same file do not read or complain again.
        EXPECT_EQ(offline.MeasureText("Level 1", path, 60).y, 0);
        EXPECT_EQ(errors.size(), 1u);
    }
    Log::SetErrorSink(nullptr);
}
}  // namespace
