// pack_crash_test.cpp -- every change to a pack, stopped or failed at each of its disk changes, leaves the old pack or the new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "file_system_fixture.h"
#include "pack_content.h"
#include "korvo/platform/error.h"
#include "korvo/platform/file_fault.h"

namespace {

using korvo::vfs::IVfsFileSystem;
using korvo::vfs::VfsHandle;
using korvo::vfs::kOpenCreateAlways;
using korvo::vfs::kOpenExisting;
using korvo_test::PackContent;
using korvo_test::ReadPack;

std::string Bytes(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = char(seed + i * 13 + i / 7);
  return s;
}

// A change made to the packs p and q of a folder; false when it failed.
using Step = std::function<bool(IVfsFileSystem*, VfsHandle p, VfsHandle q)>;

class PackCrashTest : public korvo_test::FileSystemTest<korvo::vfs::IVfsFileSystem::kComponentIdPack> {
 protected:
  void TearDown() override {
    kp_fault_arm(KP_FAULT_OFF, 0, 0);
    FileSystemTest::TearDown();
  }

  // Two packs in a new folder: p.vfs with files in a tree, q.vfs with one.
  std::string Base(const std::string& folder) {
    const std::string root = dir_ / folder;
    std::filesystem::create_directories(root);
    Build(root + "/p.vfs", {{"a.txt", Bytes(1500, 'a')}, {"d\\b.txt", Bytes(3000, 'b')},
                            {"d\\e\\c.txt", Bytes(700, 'c')}, {"z.txt", Bytes(600, 'z')}});
    Build(root + "/q.vfs", {{"q.txt", Bytes(900, 'q')}});
    return root;
  }
  void Build(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
    const VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenCreateAlways);
    ASSERT_NE(pack, kInvalidHandle);
    for (const auto& f : files) ASSERT_GT(Write(pack, f.first, f.second), 0);
    ASSERT_EQ(fs_->ClosePack(pack), 1);
  }

  // Opens the packs in folder, runs step on them, closes them; false when
  // any call failed, with the first failure's last error in *cause.
  bool Run(const std::string& folder, const Step& step, int* cause) {
    const VfsHandle p = fs_->OpenPack((folder + "/p.vfs").c_str(), kOpenExisting);
    const VfsHandle q = fs_->OpenPack((folder + "/q.vfs").c_str(), kOpenExisting);
    bool ok = p != kInvalidHandle && q != kInvalidHandle && step(fs_.get(), p, q);
    if (!ok && *cause == 0) *cause = kp_last_error();
    const bool p_closed = fs_->ClosePack(p) == 1;
    const bool closed = fs_->ClosePack(q) == 1 && p_closed;
    if (!closed && *cause == 0) *cause = kp_last_error();
    return ok && closed;
  }
};

struct Change {
  const char* name;
  Step step;
};

bool WriteText(IVfsFileSystem* fs, VfsHandle root, const char* path, const std::string& text) {
  korvo::vfs::Owned<korvo::vfs::IVfsBuffer> b(korvo::vfs::CreateBuffer(static_cast<int32_t>(text.size()), nullptr));
  std::memcpy(b->GetData(), text.data(), text.size());
  return fs->WriteFile(root, path, b.get()) > 0;
}

const Change kChanges[] = {
    {"add a file", [](IVfsFileSystem* fs, VfsHandle p, VfsHandle) { return WriteText(fs, p, "n\\new.txt", Bytes(5000, 'n')); }},
    {"replace with more", [](IVfsFileSystem* fs, VfsHandle p, VfsHandle) { return WriteText(fs, p, "a.txt", Bytes(4000, 'A')); }},
    {"replace with less", [](IVfsFileSystem* fs, VfsHandle p, VfsHandle) { return WriteText(fs, p, "d\\b.txt", "tiny"); }},
    {"delete a file", [](IVfsFileSystem* fs, VfsHandle p, VfsHandle) { return fs->DeleteFile(p, "a.txt") == 1; }},
    {"delete a tree", [](IVfsFileSystem* fs, VfsHandle p, VfsHandle) { return fs->DeleteDir(p, "d\\") == 1; }},
    {"create a path", [](IVfsFileSystem* fs, VfsHandle p, VfsHandle) { return fs->CreatePath(p, "x\\y\\") == 1; }},
    {"copy to the other pack",
     [](IVfsFileSystem* fs, VfsHandle p, VfsHandle q) { return fs->CopyFile(p, "d\\b.txt", q, "b2.txt") == 1; }},
    {"move to the other pack",
     [](IVfsFileSystem* fs, VfsHandle p, VfsHandle q) {
       return fs->CopyFile(p, "d\\b.txt", q, "b2.txt") == 1 && fs->DeleteFile(p, "d\\b.txt") == 1;
     }},
    {"two changes",
     [](IVfsFileSystem* fs, VfsHandle p, VfsHandle) {
       return WriteText(fs, p, "z.txt", Bytes(2500, 'Z')) && fs->DeleteFile(p, "d\\e\\c.txt") == 1;
     }},
};

// The content of both packs of a folder.
PackContent Both(const std::string& folder) {
  PackContent all;
  for (const char* name : {"p.vfs", "q.vfs"})
    for (const auto& [path, content] : ReadPack(folder + "/" + name)) all[std::string(name) + ":" + path] = content;
  return all;
}

// A process that stops at any one of a change's disk changes leaves each
// pack as it was before the change or as the change made it, and its
// next opening finds it so. Two changes in a row leave the states between.
TEST_F(PackCrashTest, AChangeStoppedAtAnyDiskChangeLeavesTheOldPackOrTheNew) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    const std::string clean = Base(std::string(change.name) + "-clean");
    const PackContent before = Both(clean);
    int cause = 0;
    kp_fault_arm(KP_FAULT_CRASH, UINT32_MAX, 0);  // counts only
    ASSERT_TRUE(Run(clean, change.step, &cause));
    const uint32_t changes = kp_fault_changes();
    const PackContent after = Both(clean);
    ASSERT_NE(before, after);
    // The middle state of "two changes": the first made, the second not.
    std::vector<PackContent> allowed = {before, after};
    if (std::string(change.name) == "two changes") {
      PackContent middle = before;
      middle["p.vfs:z.txt"] = after.at("p.vfs:z.txt");
      allowed.push_back(middle);
    }
    // A move may leave the file in both packs, never in neither.
    if (std::string(change.name) == "move to the other pack") {
      PackContent both = before;
      both["q.vfs:b2.txt"] = after.at("q.vfs:b2.txt");
      allowed.push_back(both);
    }
    for (uint32_t n = 1; n <= changes; ++n) {
      SCOPED_TRACE("stopped at disk change " + std::to_string(n));
      const std::string folder = Base(std::string(change.name) + "-" + std::to_string(n));
      kp_fault_arm(KP_FAULT_CRASH, n, 0);
      Run(folder, change.step, &cause);
      ASSERT_TRUE(kp_fault_struck());
      kp_fault_arm(KP_FAULT_OFF, 0, 0);
      const PackContent found = Both(folder);
      EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), found) != allowed.end())
          << "a pack neither old nor new: " << found.begin()->first;
    }
  }
}

// A disk that fills up (or breaks) at any one of a change's disk changes
// fails the change with that cause and leaves the pack as it was; a change
// reported as made is whole.
TEST_F(PackCrashTest, AChangeThatFailsAtAnyDiskChangeSaysWhyAndLeavesTheOldPack) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    const std::string clean = Base(std::string(change.name) + "-clean");
    const PackContent before = Both(clean);
    int cause = 0;
    kp_fault_arm(KP_FAULT_FAIL, UINT32_MAX, 0);  // counts only
    ASSERT_TRUE(Run(clean, change.step, &cause));
    const uint32_t changes = kp_fault_changes();
    const PackContent after = Both(clean);
    for (uint32_t n = 1; n <= changes; ++n) {
      SCOPED_TRACE("failed at disk change " + std::to_string(n));
      const std::string folder = Base(std::string(change.name) + "-" + std::to_string(n));
      kp_fault_arm(KP_FAULT_FAIL, n, KP_ERROR_DISK_FULL);
      cause = 0;
      const bool made = Run(folder, change.step, &cause);
      kp_fault_arm(KP_FAULT_OFF, 0, 0);
      const PackContent found = Both(folder);
      if (made) {
        EXPECT_EQ(found, after) << "reported as made";
        continue;
      }
      EXPECT_EQ(cause, KP_ERROR_DISK_FULL);
      if (std::string(change.name) == "two changes" && found != before) {
        EXPECT_EQ(found.at("p.vfs:z.txt"), after.at("p.vfs:z.txt")) << "only the first change made";
        EXPECT_EQ(found.count("p.vfs:d\\e\\c.txt"), 1u);
      } else if (std::string(change.name) == "move to the other pack" && found != before) {
        EXPECT_EQ(found.count("q.vfs:b2.txt"), 1u) << "copied";
        EXPECT_EQ(found.count("p.vfs:d\\b.txt"), 1u) << "the source stays when the move fails";
      } else {
        EXPECT_EQ(found, before);
      }
      EXPECT_FALSE(korvo_test::FileExists(folder + "/p.vfs-journal"));
    }
  }
}

// A pack made anew over an existing one replaces it only when it is
// stored whole at close: stopped or failed anywhere before, the old pack
// stays; the half-made file is not left behind when the process lives on.
TEST_F(PackCrashTest, APackMadeAnewReplacesTheOldOnlyWhenWhole) {
  auto make = [this](const std::string& folder) {
    const VfsHandle p = fs_->OpenPack((folder + "/p.vfs").c_str(), kOpenCreateAlways);
    if (p == kInvalidHandle) return false;
    const bool wrote = Write(p, "one.txt", Bytes(3000, '1')) > 0 && Write(p, "two\\2.txt", Bytes(800, '2')) > 0;
    return fs_->ClosePack(p) == 1 && wrote;
  };
  const std::string clean = Base("anew-clean");
  const PackContent before = ReadPack(clean + "/p.vfs");
  kp_fault_arm(KP_FAULT_CRASH, UINT32_MAX, 0);  // counts only
  ASSERT_TRUE(make(clean));
  const uint32_t changes = kp_fault_changes();
  const PackContent after = ReadPack(clean + "/p.vfs");
  for (int mode : {KP_FAULT_CRASH, KP_FAULT_FAIL}) {
    for (uint32_t n = 1; n <= changes; ++n) {
      SCOPED_TRACE((mode == KP_FAULT_CRASH ? "stopped at " : "failed at ") + std::to_string(n));
      const std::string folder = Base("anew-" + std::to_string(mode) + "-" + std::to_string(n));
      kp_fault_arm(mode, n, KP_ERROR_DISK_FULL);
      const bool made = make(folder);
      kp_fault_arm(KP_FAULT_OFF, 0, 0);
      const PackContent found = ReadPack(folder + "/p.vfs");
      EXPECT_TRUE(found == before || found == after);
      if (mode == KP_FAULT_FAIL) {
        EXPECT_EQ(found, made ? after : before);
        EXPECT_FALSE(korvo_test::FileExists(folder + "/p.vfs-new"));
      }
    }
  }
}

// A change that fails among others held back takes back only itself: the
// changes before it stand and are stored at close, and the table keeps no
// entry of the failed one.
TEST_F(PackCrashTest, AFailedChangeAmongOthersTakesBackOnlyItself) {
  const std::string folder = Base("among");
  const std::string p = folder + "/p.vfs";
  // Free a.txt's block, then damage the free block's tag on disk.
  VfsHandle root = fs_->OpenPack(p.c_str(), kOpenExisting);
  ASSERT_EQ(fs_->DeleteFile(root, "a.txt"), 1);
  ASSERT_EQ(fs_->ClosePack(root), 1);
  std::string bytes = korvo_test::ReadFile(p);
  const uint32_t free_head = uint8_t(bytes[20]) | uint8_t(bytes[21]) << 8 | uint8_t(bytes[22]) << 16 | uint32_t(uint8_t(bytes[23])) << 24;
  ASSERT_NE(free_head, 0u);
  bytes.replace(free_head, 4, "BAD!");
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;

  root = fs_->OpenPack(p.c_str(), kOpenExisting);
  ASSERT_NE(root, kInvalidHandle);
  ASSERT_GT(Write(root, "z.txt", Bytes(590, 'y')), 0) << "fits its own block";
  EXPECT_EQ(Write(root, "new\\n.txt", Bytes(3000, 'n')), 0) << "reaches the damaged free list";
  EXPECT_EQ(kp_last_error(), KP_ERROR_DAMAGED);
  EXPECT_EQ(fs_->GetAttributes(root, "new\\"), korvo::vfs::kAttrAbsent) << "its directory went with it";
  EXPECT_EQ(Read(root, "z.txt"), Bytes(590, 'y'));
  EXPECT_EQ(fs_->ClosePack(root), 1);

  const PackContent found = ReadPack(p);
  EXPECT_EQ(found.count("new\\n.txt"), 0u);
  EXPECT_EQ(found.count("new\\"), 0u);
  root = fs_->OpenPack(p.c_str(), korvo::vfs::kOpenReadOnly);
  EXPECT_EQ(Read(root, "z.txt"), Bytes(590, 'y'));
  EXPECT_EQ(Read(root, "d\\e\\c.txt"), Bytes(700, 'c'));
  fs_->ClosePack(root);
}

}  // namespace
