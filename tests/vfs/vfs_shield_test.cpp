// vfs_shield_test.cpp -- no exception leaves a VFS interface method: it fails with a result and a last error instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ios>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "korvo/platform/error.h"
#include "korvo/vfs/file_system.h"
#include "manager_fixture.h"
#include "vfs_shield.h"

namespace korvo_test {
namespace {

using korvo::vfs::IRWFilter;
using korvo::vfs::IVfsBuffer;
using korvo::vfs::IVfsFileSystem;
using korvo::vfs::IVfsFileSystemManager;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::kOpenExisting;
using korvo::vfs::Shielded;
using korvo::vfs::VfsHandle;
using korvo::vfs::VfsValue;

// One row of the exception table: label names the row in failure output, raise throws (or makes
// the library throw), and code is the last error the shield is expected to leave for it.
struct Thrown {
  const char* label;
  std::function<void()> raise;
  int code;  // the last error it leaves
};

// Rows shared by the direct Shielded test and, as parameters, by every ManagerShield instance. The
// reserve past max_size throws std::length_error, which is expected to end as KP_ERROR_NO_MEMORY
// like the system_error of the stream category and the thrown int. Only the permission_denied
// filesystem error expects KP_ERROR_ACCESS.
const Thrown kThrown[] = {
    {"out of memory", [] { throw std::bad_alloc(); }, KP_ERROR_NO_MEMORY},
    {"length beyond a string's", [] { std::string().reserve(std::string().max_size() + 1); }, KP_ERROR_NO_MEMORY},
    {"file system error", [] {
       // Only the error code is checked; the "x" text plays no part in the expected code.
       throw std::filesystem::filesystem_error("x", std::make_error_code(std::errc::permission_denied));
     },
     KP_ERROR_ACCESS},
    {"error of another category", [] { throw std::system_error(std::make_error_code(std::io_errc::stream)); },
     KP_ERROR_NO_MEMORY},
    {"not a standard exception", [] { throw 7; }, KP_ERROR_NO_MEMORY},
};

// Each row goes through both forms: the one with a fallback result and a result-returning body,
// and the void one.
TEST(Shielded, TurnsEachExceptionIntoFailureAndALastError) {
  for (const Thrown& t : kThrown) {
    // Cleared before each call, so the check sees only what this Shielded call set.
    kp_set_last_error(0);
    // The body throws before its return 1, so the fallback -5 must come back.
    EXPECT_EQ(Shielded(-5, [&]() -> int { t.raise(); return 1; }), -5) << t.label;
    EXPECT_EQ(kp_last_error(), t.code) << t.label;
    kp_set_last_error(0);
    // ran staying false shows the void form stopped at the throw and swallowed it instead of
    // rethrowing.
    bool ran = false;
    Shielded([&] { t.raise(); ran = true; });
    EXPECT_FALSE(ran) << t.label;
    EXPECT_EQ(kp_last_error(), t.code) << t.label;
  }
  kp_set_last_error(0);
  // A body that finishes keeps its own result (3, not -5) and leaves the last error at the 0 set
  // just before.
  EXPECT_EQ(Shielded(-5, [] { return 3; }), 3) << "a body that returns keeps its result";
  EXPECT_EQ(kp_last_error(), 0);
}

// A file system registered with the manager whose every root operation
// throws what raise throws: the manager must not let it through.
class ThrowingFileSystem final : public IVfsFileSystem {
 public:
  // The handle OpenPack hands back, so SetUp can check that the manager's OpenRoot reached this
  // file system.
  static constexpr VfsHandle kRoot = 0x6F000001;
  // Default throw; ManagerShield::SetUp replaces it with the row's raise before any manager call
  // is routed here.
  std::function<void()> raise = [] { throw std::bad_alloc(); };

  uint32_t KORVO_CALL GetComponentID() override { return 0x7F00; }
  uint32_t KORVO_CALL GetVersion() override { return 1; }
  void KORVO_CALL Release(int32_t) override {}
  int32_t KORVO_CALL GetFreeOnUnload() override { return 0; }
  void KORVO_CALL SetFreeOnUnload(int32_t) override {}
  void KORVO_CALL Reserved1() override {}
  void KORVO_CALL Reserved2() override {}
  void KORVO_CALL Reserved3() override {}
  // Init succeeds and identity, lifetime and the owns-queries return plain values, so registration
  // works; only the root operations call raise.
  int32_t KORVO_CALL Init(IVfsFileSystemManager*) override { return 1; }
  void KORVO_CALL Destroy() override {}
  void KORVO_CALL SetKeepCase(int32_t) override { raise(); }
  int32_t KORVO_CALL GetKeepCase() override { return 1; }
  VfsHandle KORVO_CALL MountPack(const char*, const char*) override { return Raise<VfsHandle>(); }
  void KORVO_CALL UnmountAll() override { raise(); }
  VfsHandle KORVO_CALL LoadFile(VfsHandle, const char*, VfsValue, int32_t) override { return Raise<VfsHandle>(); }
  VfsHandle KORVO_CALL OpenFile(const char*, int32_t) override { return Raise<VfsHandle>(); }
  IVfsBuffer* KORVO_CALL GetFileBuffer(VfsHandle) override { return Raise<IVfsBuffer*>(); }
  int32_t KORVO_CALL CloseFile(VfsHandle) override { return Raise<int32_t>(); }
  int32_t KORVO_CALL SetCacheLimit(int32_t) override { return Raise<int32_t>(); }
  // OpenPack does not throw, so SetUp can obtain a root for the operations under test.
  VfsHandle KORVO_CALL OpenPack(const char*, int32_t) override { return kRoot; }
  int32_t KORVO_CALL ClosePack(VfsHandle) override { return Raise<int32_t>(); }
  int32_t KORVO_CALL CopyFile(VfsHandle, const char*, VfsHandle, const char*) override { return Raise<int32_t>(); }
  IVfsBuffer* KORVO_CALL ReadFile(VfsHandle, const char*) override { return Raise<IVfsBuffer*>(); }
  int32_t KORVO_CALL WriteFile(VfsHandle, const char*, IVfsBuffer*) override { return Raise<int32_t>(); }
  int32_t KORVO_CALL DeleteFile(VfsHandle, const char*) override { return Raise<int32_t>(); }
  int32_t KORVO_CALL DeleteDir(VfsHandle, const char*) override { return Raise<int32_t>(); }
  int32_t KORVO_CALL GetAttributes(VfsHandle, const char*) override { return Raise<int32_t>(); }
  VfsHandle KORVO_CALL FindFirst(VfsHandle, const char*, int32_t) override { return Raise<VfsHandle>(); }
  int32_t KORVO_CALL FindNext(VfsHandle) override { return Raise<int32_t>(); }
  int32_t KORVO_CALL FindClose(VfsHandle) override { return Raise<int32_t>(); }
  VfsHandle KORVO_CALL GetFindPack(VfsHandle) override { return Raise<VfsHandle>(); }
  const char* KORVO_CALL GetFindPath(VfsHandle) override { return Raise<const char*>(); }
  const char* KORVO_CALL GetFindRelativeName(VfsHandle) override { return Raise<const char*>(); }
  int32_t KORVO_CALL CreatePath(VfsHandle, const char*) override { return Raise<int32_t>(); }
  int32_t KORVO_CALL RegisterFilter(const char*, IRWFilter*) override { return Raise<int32_t>(); }
  IRWFilter* KORVO_CALL GetFilter(const char*) override { return Raise<IRWFilter*>(); }
  int32_t KORVO_CALL OwnsFileMapper() override { return 0; }
  int32_t KORVO_CALL OwnsHandleAllocator() override { return 0; }
  int32_t KORVO_CALL ReadHeadInfo(intptr_t, uint32_t*, uint32_t*, char*, int32_t) override { return Raise<int32_t>(); }
  int32_t KORVO_CALL WriteHeadInfo(intptr_t, uint32_t, uint32_t, const char*) override { return Raise<int32_t>(); }
  int32_t KORVO_CALL LocatePath(const char*) override { return Raise<int32_t>(); }

 private:
  // The return T() only satisfies the compiler; every row's raise throws, so it is not reached.
  template <class T>
  T Raise() {
    raise();
    return T();
  }
};

class ManagerShield : public ManagerTest, public ::testing::WithParamInterface<Thrown> {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    thrower_.raise = GetParam().raise;
    // The empty x.thr written next is what OpenRoot opens, and the assertion that it returns kRoot
    // confirms the open was routed to thrower_.
    ASSERT_EQ(manager_->RegisterFileSystem(&thrower_, "thr"), 1);
    dir_.Write("x.thr", "");
    root_ = manager_->OpenRoot((dir_ / "x.thr").c_str(), kOpenExisting);
    ASSERT_EQ(root_, ThrowingFileSystem::kRoot);
    // Cleared so the first ExpectFailed sees only the error of the call it checks.
    kp_set_last_error(0);
  }
  void TearDown() override {
    // Unregistered while the manager still exists, before the base TearDown ends it.
    manager_->UnregisterFileSystem(&thrower_);
    ManagerTest::TearDown();
  }
  // The call failed and left the exception's cause as the last error.
  void ExpectFailed(bool failed, const char* operation) {
    EXPECT_TRUE(failed) << operation;
    EXPECT_EQ(kp_last_error(), GetParam().code) << operation;
    // Reset after each check so the next operation's last error is judged on its own.
    kp_set_last_error(0);
  }

  ThrowingFileSystem thrower_;  // outlives the manager's calls: TearDown ends the manager first
  VfsHandle root_ = kInvalidHandle;
};

// Every manager call that reaches the throwing file system must return its failure value and leave
// the row's code; the void calls are judged by the last error alone.
TEST_P(ManagerShield, AnExceptionBelowBecomesAFailedCall) {
  // A real one-byte buffer, so WriteFile's failure comes from the throw below and not from a
  // missing argument.
  const korvo::vfs::Owned<IVfsBuffer> content(korvo::vfs::CreateBuffer(1, nullptr));
  // Mount of x.thr reaches MountPack, which raises.
  ExpectFailed(manager_->Mount((dir_ / "x.thr").c_str(), "") == kInvalidHandle, "Mount");
  ExpectFailed(manager_->ReadFile(root_, "a") == nullptr, "ReadFile");
  ExpectFailed(manager_->WriteFile(root_, "a", content.get()) == 0, "WriteFile");
  ExpectFailed(manager_->DeleteFile(root_, "a") == 0, "DeleteFile");
  ExpectFailed(manager_->DeleteDir(root_, "a") == 0, "DeleteDir");
  ExpectFailed(manager_->FindFirst(root_, "", 1) == kInvalidHandle, "FindFirst");
  ExpectFailed(manager_->CopyFile(root_, "a", root_, "b") == 0, "CopyFile");
  // The file system has no move method; the test only requires that what MoveFile calls below
  // surfaces as a failed call.
  ExpectFailed(manager_->MoveFile(root_, "a", root_, "b") == 0, "MoveFile");
  ExpectFailed(manager_->CloseRoot(root_) == 0, "CloseRoot");
  // The comma expression passes true, so only the last error decides for these void methods.
  ExpectFailed((manager_->SetKeepCase(0), true), "SetKeepCase");
  ExpectFailed((manager_->UnmountAll(), true), "UnmountAll");
}

// RowLabel names each instance from its label, other characters made '_': "out of memory" becomes
// out_of_memory.
INSTANTIATE_TEST_SUITE_P(Thrown, ManagerShield, ::testing::ValuesIn(kThrown), RowLabel());

}  // namespace
}  // namespace korvo_test
