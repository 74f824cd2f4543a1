// file_system_fixture.h -- a pack or local file system made through the library, with text helpers for its roots and names.
#ifndef KORVO_TESTS_VFS_FILE_SYSTEM_FIXTURE_H
#define KORVO_TESTS_VFS_FILE_SYSTEM_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "buffer.h"
#include "korvo/vfs/file_system.h"
#include "korvo/vfs/owned.h"
#include "korvo_test/temp_dir.h"
#include "vfs_fixture.h"

namespace korvo_test {

// fs_ is a file system of component kId, initialised on its own (it owns
// its allocator, mapper and cache); dir_ a temporary folder for its roots.
template <uint32_t kId>
class FileSystemTest : public VfsTest {
 protected:
  using IVfsBuffer = korvo::vfs::IVfsBuffer;
  using IVfsFileSystem = korvo::vfs::IVfsFileSystem;
  using VfsHandle = korvo::vfs::VfsHandle;
  template <class T>
  using Owned = korvo::vfs::Owned<T>;
  static constexpr VfsHandle kInvalidHandle = korvo::vfs::kInvalidHandle;

  void SetUp() override {
    VfsTest::SetUp();
    fs_ = Open();
    ASSERT_NE(fs_, nullptr);
  }
  void TearDown() override {
    fs_.reset();
    VfsTest::TearDown();
  }

  // A new component, not initialised.
  Owned<IVfsFileSystem> Make() { return Owned<IVfsFileSystem>(static_cast<IVfsFileSystem*>(Create(static_cast<int32_t>(kId)))); }
  // A new component, initialised; null when Init fails.
  Owned<IVfsFileSystem> Open() {
    Owned<IVfsFileSystem> fs = Make();
    if (fs && !fs->Init(nullptr)) fs.reset();
    return fs;
  }

  static Owned<IVfsBuffer> Buf(const std::string& text) {
    Owned<IVfsBuffer> b(korvo::vfs::CreateBuffer(static_cast<int32_t>(text.size()), nullptr));
    if (b && !text.empty()) std::memcpy(b->GetData(), text.data(), text.size());
    return b;
  }
  static std::string Text(IVfsBuffer* b) {
    return b ? std::string(reinterpret_cast<const char*>(b->GetData()), static_cast<size_t>(b->GetSize()))
             : std::string("<null>");
  }

  VfsHandle Root(const std::string& path, int32_t mode) {
    const VfsHandle root = fs_->OpenPack(path.c_str(), mode);
    EXPECT_NE(root, kInvalidHandle) << path;
    return root;
  }
  // WriteFile's answer: for a pack the bytes stored, for a directory 1.
  int32_t Write(VfsHandle root, const std::string& path, const std::string& content) {
    return fs_->WriteFile(root, path.c_str(), Buf(content).get());
  }
  // The file's content, "<null>" when it cannot be read.
  std::string Read(VfsHandle root, const std::string& path) {
    const Owned<IVfsBuffer> b(fs_->ReadFile(root, path.c_str()));
    return Text(b.get());
  }
  // The content of the file opened by name, "<none>" when it does not open.
  std::string Opened(const std::string& name, int32_t flags = 0) {
    const VfsHandle file = fs_->OpenFile(name.c_str(), flags);
    if (file == kInvalidHandle) return "<none>";
    const std::string s = Text(fs_->GetFileBuffer(file));
    fs_->CloseFile(file);
    return s;
  }
  // Every file the search reports, in order: paths, or names after start.
  std::vector<std::string> Search(VfsHandle root, const std::string& start, bool recursive, bool relative = false) {
    std::vector<std::string> found;
    const VfsHandle find = fs_->FindFirst(root, start.c_str(), recursive);
    if (find == kInvalidHandle) return found;
    EXPECT_EQ(fs_->GetFindPack(find), root);
    do found.push_back(relative ? fs_->GetFindRelativeName(find) : fs_->GetFindPath(find));
    while (fs_->FindNext(find));
    EXPECT_EQ(fs_->FindNext(find), 0) << "stays at the end";
    EXPECT_EQ(fs_->FindClose(find), 1);
    return found;
  }
  // The depth of each reported name never goes down.
  static bool BreadthFirst(const std::vector<std::string>& names) {
    size_t depth = 0;
    for (const std::string& name : names) {
      const auto d = static_cast<size_t>(std::count(name.begin(), name.end(), '\\'));
      if (d < depth) return false;
      depth = d;
    }
    return true;
  }
  TempDir dir_;
  Owned<IVfsFileSystem> fs_;
};

}  // namespace korvo_test

#endif
