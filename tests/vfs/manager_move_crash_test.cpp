// manager_move_crash_test.cpp -- a move through the manager between a directory and a pack, stopped at each disk change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korvo/platform/file_fault.h"
#include "manager_fixture.h"
#include "pack_content.h"

namespace {

using korvo::vfs::kInvalidHandle;
using korvo::vfs::kOpenExisting;
using korvo::vfs::VfsHandle;

class ManagerMoveCrashTest : public korvo_test::ManagerTest {
 protected:
  void TearDown() override {
    kp_fault_arm(KP_FAULT_OFF, 0, 0);
    ManagerTest::TearDown();
  }
};

// A pack holds its changes back; a move from a directory into it must see
// the file safe in the pack before the directory's copy goes. Stopped at
// any disk change, the file is in the directory, the pack, or both; never
// in neither.
TEST_F(ManagerMoveCrashTest, AMoveIntoAPackNeverLosesTheFile) {
  const std::string content(5000, 'm');
  auto setup = [&](const std::string& name) {
    const std::string folder = dir_ / name;
    std::filesystem::create_directories(folder + "/dir");
    dir_.Write(name + "/dir/moved.txt", content);
    const std::string pack = MakePack(name + "/p.vfs", {{"kept.txt", "kept"}});
    return std::make_pair(folder + "/dir", pack);
  };
  auto move = [&](const std::pair<std::string, std::string>& where) {
    const VfsHandle dir = manager_->OpenRoot(where.first.c_str(), kOpenExisting);
    const VfsHandle pack = manager_->OpenRoot(where.second.c_str(), kOpenExisting);
    const bool moved = manager_->MoveFile(dir, "moved.txt", pack, "moved.txt") == 1;
    manager_->CloseRoot(pack);
    manager_->CloseRoot(dir);
    return moved;
  };
  kp_fault_arm(KP_FAULT_CRASH, UINT32_MAX, 0);  // counts only
  ASSERT_TRUE(move(setup("clean")));
  const uint32_t changes = kp_fault_changes();
  kp_fault_arm(KP_FAULT_OFF, 0, 0);
  ASSERT_GT(changes, 1u);
  for (uint32_t n = 1; n <= changes; ++n) {
    SCOPED_TRACE("stopped at disk change " + std::to_string(n));
    const auto where = setup("n" + std::to_string(n));
    kp_fault_arm(KP_FAULT_CRASH, n, 0);
    move(where);
    kp_fault_arm(KP_FAULT_OFF, 0, 0);
    const bool in_dir = std::filesystem::exists(where.first + "/moved.txt");
    const korvo_test::PackContent pack = korvo_test::ReadPack(where.second);
    EXPECT_EQ(pack.count("<unreadable>"), 0u);
    EXPECT_TRUE(in_dir || pack.count("moved.txt")) << "the file is in neither place";
  }
}

}  // namespace
