// root_path_test.cpp -- root path from the configuration registry, resolution
// relative to it and the existence test. The root path is computed once per
// process, so this program sets the registry's answer before anything asks.
#include <string>

#include "korvo/platform/path.h"
#include "korvo/runtime/root_path.h"
#include "korvo_test/runtime_fixture.h"
#include "korvo_test/temp_dir.h"

namespace korvo_test {
namespace {

// Checks that the root path comes from the configuration registry and is fixed at the first query,
// that paths are resolved relative to that root, and that `FileExists` resolves against it.
// `RootPathTest` points the registry at one temporary directory, shared by every test in the
// process and set in `SetUp` before any test asks. This makes the cached root the same across
// tests. `kSep` is the platform separator placed between the root and a relative path.
const std::string kSep(1, KP_PATH_SEP);

class RootPathTest : public RuntimeTest {
 protected:
  static TempDir& Root() {
    // Allocated once and never deleted, so the directory and its path outlive every test in the
    // process.
    static TempDir* root = new TempDir;  // the process's root directory
    return *root;
  }
  void SetUp() override {
    RuntimeTest::SetUp();
    // Has to be set before the first `GetRootPath`, since the first answer is the one that is
    // kept.
    control_->root_path = Root().path();
  }
};

TEST_F(RootPathTest, ComesFromTheRegistryAndIsKept) {
  EXPECT_EQ(std::string(korvo::GetRootPath()), Root().path());
  // Changing the registry after the first query has no effect.
  control_->root_path = "/elsewhere";
  EXPECT_EQ(std::string(korvo::GetRootPath()), Root().path());
}

TEST_F(RootPathTest, RelativePathsAreJoinedToTheRoot) {
  char out[260];
  ASSERT_TRUE(korvo::ResolveRootRelative("data\\a.txt", out, sizeof out));
  // A relative path is joined with the platform separator, and its own backslashes are left as
  // they are.
  EXPECT_EQ(std::string(out), Root().path() + kSep + "data\\a.txt");
  ASSERT_TRUE(korvo::ResolveRootRelative("/abs/a.txt", out, sizeof out));
  // Both POSIX absolute paths and drive-letter paths are copied unchanged.
  EXPECT_EQ(std::string(out), "/abs/a.txt");
  ASSERT_TRUE(korvo::ResolveRootRelative("C:\\abs\\a.txt", out, sizeof out));
  EXPECT_EQ(std::string(out), "C:\\abs\\a.txt");
}

TEST_F(RootPathTest, RelativeResultsAreCutToFitAbsoluteOnesMustFit) {
  char out[8];
  ASSERT_TRUE(korvo::ResolveRootRelative("file.txt", out, sizeof out));
  // A relative result is cut to fit: 7 characters plus the terminator in an 8-byte buffer.
  EXPECT_EQ(std::string(out), (Root().path() + kSep + "file.txt").substr(0, 7));
  // An absolute path that does not fit fails instead of being cut.
  EXPECT_FALSE(korvo::ResolveRootRelative("/a/long/absolute", out, sizeof out));
  EXPECT_FALSE(korvo::ResolveRootRelative("x", nullptr, 8));
  EXPECT_FALSE(korvo::ResolveRootRelative("x", out, 0));
}

TEST_F(RootPathTest, ExistenceTestResolvesAgainstTheRoot) {
  Root().Write("data/a.txt", "a");
  // Backslash and slash separators both find the file written with a slash.
  EXPECT_TRUE(korvo::FileExists("data\\a.txt", false));
  EXPECT_TRUE(korvo::FileExists("data/a.txt", false));
  EXPECT_TRUE(korvo::FileExists((Root() / "data/a.txt").c_str(), false));
  EXPECT_FALSE(korvo::FileExists("data/missing.txt", true));
  // The second argument controls whether a directory counts as existing.
  EXPECT_FALSE(korvo::FileExists("data", false)) << "a directory when directories are not allowed";
  EXPECT_TRUE(korvo::FileExists("data", true));
  // Empty and null names fail.
  EXPECT_FALSE(korvo::FileExists("", true));
  EXPECT_FALSE(korvo::FileExists(nullptr, true));
}

}  // namespace
}  // namespace korvo_test
