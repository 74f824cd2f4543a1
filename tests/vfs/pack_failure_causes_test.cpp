// pack_failure_causes_test.cpp -- what a failing pack call leaves behind: the file untouched, the cause, a line on the debugger output.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "file_system_fixture.h"
#include "korvo/platform/debug.h"
#include "korvo/platform/error.h"
#include "pack_content.h"

namespace {

using korvo::vfs::kOpenCreateAlways;
using korvo::vfs::kOpenExisting;
using korvo::vfs::kOpenOrCreate;
using korvo::vfs::kOpenReadOnly;

// Collects what reaches the debugger output while it lives.
class DebugLines {
 public:
  DebugLines() {
    kp_debug_set_sink([](void* context, const char* text) { static_cast<DebugLines*>(context)->text_ += text; }, this);
  }
  ~DebugLines() { kp_debug_set_sink(nullptr, nullptr); }
  bool Has(const std::string& part) const { return text_.find(part) != std::string::npos; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

class PackFailureTest : public korvo_test::FileSystemTest<korvo::vfs::IVfsFileSystem::kComponentIdPack> {
 protected:
  std::string Build(const std::string& name) {
    const std::string path = dir_ / name;
    const VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenCreateAlways);
    EXPECT_GT(Write(pack, "kept.txt", std::string(2000, 'k')), 0);
    EXPECT_GT(Write(pack, "d\\other.txt", std::string(900, 'o')), 0);
    EXPECT_EQ(fs_->ClosePack(pack), 1);
    return path;
  }
};

// A file that is not a pack (here the start of a tar archive, whose bytes
// 24-27 are zero as an empty pack's are) is not taken for an empty pack
// and written over: opening it to write fails as a bad format, and it is
// left as it was.
TEST_F(PackFailureTest, AFileThatIsNotAPackIsNeitherOpenedToWriteNorChanged) {
  std::string tar(1024, '\0');
  tar.replace(0, 9, "notes.txt");
  tar.replace(100, 8, "0000644");
  tar.replace(257, 5, "ustar");
  const std::string path = dir_.Write("archive.vfs", tar);
  DebugLines lines;
  for (int32_t mode : {kOpenExisting, kOpenOrCreate}) {
    EXPECT_EQ(fs_->OpenPack(path.c_str(), mode), kInvalidHandle) << mode;
    EXPECT_EQ(kp_last_error(), KP_ERROR_BAD_FORMAT);
  }
  EXPECT_EQ(korvo_test::ReadFile(path), tar);
  EXPECT_TRUE(lines.Has("archive.vfs: bad format")) << lines.text();
}

// Each refusal says what happened, as the last error and on the debugger
// output, and changes nothing.
TEST_F(PackFailureTest, RefusalsLeaveTheirCause) {
  const std::string path = Build("p.vfs");
  const korvo_test::PackContent before = korvo_test::ReadPack(path);
  DebugLines lines;
  EXPECT_EQ(fs_->OpenPack((dir_ / "missing.vfs").c_str(), kOpenExisting), kInvalidHandle);
  EXPECT_EQ(kp_last_error(), KP_ERROR_NOT_FOUND);
  EXPECT_EQ(fs_->OpenPack(dir_.path().c_str(), kOpenReadOnly), kInvalidHandle);
  EXPECT_EQ(kp_last_error(), KP_ERROR_IS_DIRECTORY);

  const VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenExisting);
  ASSERT_NE(pack, kInvalidHandle);
  EXPECT_EQ(fs_->OpenPack(path.c_str(), kOpenReadOnly), kInvalidHandle) << "open for writing elsewhere";
  EXPECT_EQ(kp_last_error(), KP_ERROR_IN_USE);
  struct Case {
    const char* what;
    std::function<bool()> call;
    int cause;
  } cases[] = {
      {"read a missing file", [&] { return fs_->ReadFile(pack, "nothing.txt") != nullptr; }, KP_ERROR_NOT_FOUND},
      {"read a directory", [&] { return fs_->ReadFile(pack, "d\\") != nullptr; }, KP_ERROR_IS_DIRECTORY},
      {"delete a missing file", [&] { return fs_->DeleteFile(pack, "nothing.txt") == 1; }, KP_ERROR_NOT_FOUND},
      {"delete a directory as a file", [&] { return fs_->DeleteFile(pack, "d\\") == 1; }, KP_ERROR_IS_DIRECTORY},
      {"delete a file as a directory", [&] { return fs_->DeleteDir(pack, "kept.txt") == 1; }, KP_ERROR_NOT_DIRECTORY},
      {"write over a directory", [&] { return Write(pack, "d\\", "x") > 0; }, KP_ERROR_IS_DIRECTORY},
      {"write below a file", [&] { return Write(pack, "kept.txt\\x.txt", "x") > 0; }, KP_ERROR_NOT_DIRECTORY},
  };
  for (const Case& c : cases) {
    kp_set_last_error(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(kp_last_error(), c.cause) << c.what << ": " << kp_error_cause(kp_last_error());
  }
  EXPECT_TRUE(lines.Has("nothing.txt in ")) << lines.text();
  EXPECT_EQ(fs_->ClosePack(pack), 1);
  EXPECT_EQ(korvo_test::ReadPack(path), before);
}

// A delete that meets a damaged block fails as damage and keeps the entry:
// nothing of it is lost or left half done.
TEST_F(PackFailureTest, ADeleteThatMeetsDamageKeepsTheEntry) {
  const std::string path = Build("p.vfs");
  // kept.txt's only block is the first after the head: break its tag.
  std::string bytes = korvo_test::ReadFile(path);
  bytes.replace(156, 4, "BAD!");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  const VfsHandle pack = fs_->OpenPack(path.c_str(), kOpenExisting);
  ASSERT_NE(pack, kInvalidHandle);
  EXPECT_EQ(fs_->DeleteFile(pack, "kept.txt"), 0);
  EXPECT_EQ(kp_last_error(), KP_ERROR_DAMAGED);
  EXPECT_EQ(fs_->GetAttributes(pack, "kept.txt"), korvo::vfs::kAttrFile);
  EXPECT_EQ(fs_->DeleteDir(pack, "\\"), 0) << "the whole pack, damaged block included";
  EXPECT_EQ(Read(pack, "d\\other.txt"), std::string(900, 'o'));
  EXPECT_EQ(fs_->ClosePack(pack), 1);
  EXPECT_EQ(korvo_test::ReadFile(path), bytes);
}

}  // namespace
