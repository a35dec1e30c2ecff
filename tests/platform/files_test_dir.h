/*
 * Serves as the base fixture for tests that work on real files: the helpers take paths relative to
 * the temporary directory and use the host's own spelling, while the tests reach the same files by
 * DOS names. A derived fixture with its own SetUp calls this one first, since the helpers build on
 * the directory made there.
 */
#pragma once
// A fresh temporary directory for the file tests, entered as the current directory for the
// test's length, with setters for environment variables; the process is restored afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tvote-files-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, hence a writable array and not a
    // string literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    // The process steps out of the directory before it is removed.
    std::filesystem::current_path(oldCwd_);
    for (auto& [name, value] : savedEnv_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::filesystem::remove_all(dir_);
  }

  const std::string& Dir() const { return dir_; }
  std::string Path(std::string_view relative) const { return dir_ + "/" + std::string(relative); }

  void Write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path path = Path(relative);
    // Creates missing parents, so a test can write Door/TNUV.DAT directly.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void MakeDir(std::string_view relative) const {
    std::filesystem::create_directories(Path(relative));
  }
  std::string Read(std::string_view relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Set (or with nullptr unset) for this test only.
  void SetEnv(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before the change, because setenv may invalidate the pointer from
    // getenv.
    savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }

 private:
  std::string dir_;
  std::filesystem::path oldCwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};
