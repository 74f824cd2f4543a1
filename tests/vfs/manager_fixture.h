// manager_fixture.h -- the file system manager initialised in a test process, over a temporary folder.
#ifndef KORVO_TESTS_VFS_MANAGER_FIXTURE_H
#define KORVO_TESTS_VFS_MANAGER_FIXTURE_H

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "buffer.h"
#include "korvo/vfs/file_system_manager.h"
#include "korvo/vfs/owned.h"
#include "korvo_test/temp_dir.h"
#include "vfs_fixture.h"

namespace korvo_test {

class ManagerTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    manager_.reset(Make<korvo::vfs::IVfsFileSystemManager>().release());
    ASSERT_NE(manager_, nullptr);
    ASSERT_EQ(manager_->Init(), 1);
  }
  void TearDown() override {
    // A singleton: only a forced release ends it, so that the next test
    // starts from a new one.
    manager_.reset();
    VfsTest::TearDown();
  }

  static std::string Text(korvo::vfs::IVfsBuffer* buffer) {
    if (!buffer) return std::string();
    return std::string(reinterpret_cast<const char*>(buffer->GetData()), static_cast<size_t>(buffer->GetSize()));
  }

  // The bytes stored, as the file system reports them (0 on failure).
  int32_t Write(korvo::vfs::VfsHandle root, const char* path, const std::string& text) {
    const korvo::vfs::Owned<korvo::vfs::IVfsBuffer> buffer(
        korvo::vfs::CreateBuffer(static_cast<int32_t>(text.size()), nullptr));
    if (!buffer) return 0;
    std::copy(text.begin(), text.end(), buffer->GetData());
    return manager_->WriteFile(root, path, buffer.get()) > 0 ? 1 : 0;
  }

  std::string Read(korvo::vfs::VfsHandle root, const char* path) {
    const korvo::vfs::Owned<korvo::vfs::IVfsBuffer> buffer(manager_->ReadFile(root, path));
    return Text(buffer.get());
  }

  // The content of the file the name opens, "" when it does not open.
  std::string OpenRead(const char* name) {
    const korvo::vfs::VfsHandle file = manager_->OpenFile(name, 0);
    if (file == korvo::vfs::kInvalidHandle) return std::string();
    const std::string text = Text(manager_->GetFileBuffer(file));
    manager_->CloseFile(file);
    return text;
  }

  // A new pack in the temporary folder holding the files given as (path
  // inside, content).
  std::string MakePack(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string path = dir_ / name;
    const korvo::vfs::VfsHandle root = manager_->OpenRoot(path.c_str(), korvo::vfs::kOpenCreateAlways);
    EXPECT_NE(root, korvo::vfs::kInvalidHandle);
    for (const auto& file : files) EXPECT_EQ(Write(root, file.first.c_str(), file.second), 1) << file.first;
    EXPECT_EQ(manager_->CloseRoot(root), 1);
    return path;
  }

  TempDir dir_;
  korvo::vfs::OwnedSingleton<korvo::vfs::IVfsFileSystemManager> manager_;
};

}  // namespace korvo_test

#endif
