#pragma once
// Fixture for the start-up tests: the kit fixture, run in a fresh temporary directory, with the
// kit's environment variables cleared for the test and everything put back afterwards.

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/door_process.h"
#include "support/kit_test.h"

class SessionTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    char* cwd = getcwd(nullptr, 0);
    previousDir_ = cwd;
    std::free(cwd);
    dir_ = MakeTempDir("tvote-session");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    for (const char* name : kKitVariables) UnsetEnv(name);
  }

  void TearDown() override {
    for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
    EXPECT_EQ(chdir(previousDir_.c_str()), 0);
    RemoveTree(dir_);
    KitTest::TearDown();
  }

  // The test's own directory, current while the test runs.
  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  static std::string CurrentDir() {
    char* cwd = getcwd(nullptr, 0);
    std::string result = cwd != nullptr ? cwd : "";
    std::free(cwd);
    return result;
  }

  void SetEnv(const std::string& name, const std::string& value) {
    Save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void UnsetEnv(const std::string& name) {
    Save(name);
    unsetenv(name.c_str());
  }

 private:
  static constexpr const char* kKitVariables[] = {"KS_DEBUG", "OUTBUFF", "RASEM",
                                                  "DOOR_DRIVE_C"};

  void Save(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    savedEnv_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

  std::string previousDir_;
  std::string dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};
