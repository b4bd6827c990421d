#pragma once

// A test whose platform root (QX_PLATFORM_ROOT) is a fresh folder of its own,
// removed after the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class PlatformRootTest : public ::testing::Test {
protected:
    explicit PlatformRootTest(std::string prefix)
        : prefix_(std::move(prefix))
    {
    }
    void SetUp() override
    {
        root_ = std::filesystem::temp_directory_path() / (prefix_ + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        ::setenv("QX_PLATFORM_ROOT", root_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("QX_PLATFORM_ROOT");
        std::filesystem::remove_all(root_);
    }

    std::filesystem::path root_;

private:
    std::string prefix_;
};
