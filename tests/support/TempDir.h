/*
 * Gives each test a private directory, with a random name so that tests running side by side do
 * not share files.
 */
#pragma once
#include <filesystem>
#include <random>
#include <string>

// A fresh directory under the system temp dir, removed with the object.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("plimzo-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code form does not throw when a file cannot be removed; an exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the directory while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
