// A long run of random input through the real game: taps on whatever buttons are showing (so new
// screens are reached without naming them) and strokes anywhere. It must end cleanly (under the
// sanitizers: with no report) and its memory must stay flat.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/TempDir.h"

namespace {
long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kb = -1;
    while (status >> key)
        if (key == "VmRSS:") status >> kb;
    return kb;
}
}  // namespace

TEST(Soak, aHundredThousandFramesOfRandomInputEndCleanlyWithFlatMemory)
{
    TempDir work;
    const std::string script = work.file("soak.jsonl");
    std::ofstream(script) << "{\"wait\": {\"event\": \"screen\", \"timeout\": 60}}\n"
                             "{\"monkey\": {\"frames\": 100000, \"seed\": 7}}\n"
                             "{\"quit\": 0}\n";
    const std::string events = work.file("events.jsonl"), output = work.file("output.txt"), data = work.file("data");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // A small quarantine, so freed memory held back by the address sanitizer does not look like growth.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=16").c_str(), 1);
        ::execl(PLIMZO_BINARY, PLIMZO_BINARY, "--headless", "--seed", "7", "--consent", "agree", "--data-dir", data.c_str(), "--script",
                script.c_str(), "--events", events.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::vector<long> samples;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (long kb = residentKb(child); kb > 0) samples.push_back(kb);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::ifstream log(output);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text.substr(0, 20000);
    EXPECT_EQ(text.find("runtime error"), std::string::npos) << text.substr(0, 20000);

    std::set<std::string> screens;
    long frames = 0;
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);) {
        auto e = nlohmann::json::parse(line, nullptr, false);
        if (e.is_discarded()) continue;
        frames = std::max<long>(frames, e.value("frame", 0L));
        if (e.value("event", "") == "screen") screens.insert(e.value("screen", ""));
    }
    std::string reached;
    for (const auto& s : screens) reached += s + " ";
    std::printf("soak: screens reached: %s\n", reached.c_str());
    EXPECT_TRUE(screens.count("home") && screens.count("game")) << reached;
    EXPECT_GE(screens.size(), 5u) << "random taps reach few screens: " << reached;
    EXPECT_GT(frames, 90000) << "the run stopped early";

    // Flat: what it holds in its last quarter is what it held after the first quarter (warm caches).
    ASSERT_GE(samples.size(), 8u) << "too short a run to measure";
    const std::size_t q = samples.size() / 4;
    const long warm = *std::max_element(samples.begin() + static_cast<std::ptrdiff_t>(q),
                                        samples.begin() + static_cast<std::ptrdiff_t>(2 * q));
    const long late = *std::max_element(samples.end() - static_cast<std::ptrdiff_t>(q), samples.end());
    std::printf("soak: %zu samples, resident %ld kB after warm-up, %ld kB at the end\n", samples.size(), warm, late);
    EXPECT_LE(late - warm, 16 * 1024) << "resident memory grew from " << warm << " kB to " << late << " kB";
}
