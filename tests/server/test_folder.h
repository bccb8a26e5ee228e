#pragma once
// A folder of its own for each socket test, so that tests running side by side never serve each other's
// files, emptied first of whatever an earlier run that was cut short left in it.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace kvizor::server::testing {

// The system's temporary folder / "kvizor-<what>-<process>-<test>", not there yet.
inline std::filesystem::path FreshTestFolder(std::string_view what) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("kvizor-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  return folder;
}

}  // namespace kvizor::server::testing
