// root_path_default_test.cpp -- without a configured root the executable's
// directory is the root (a program of its own: the root is kept per process).
#include "korvo/runtime/ini_path.h"
#include "korvo/runtime/root_path.h"
#include "korvo_test/runtime_fixture.h"

namespace korvo_test {
namespace {

TEST_F(RuntimeTest, UnconfiguredRootIsTheExecutablesDirectory) {
  control_->root_path.clear();
  EXPECT_EQ(std::string(korvo::GetRootPath()), korvo::ExecutableDirectory());
  EXPECT_FALSE(korvo::ExecutableDirectory().empty());
  EXPECT_TRUE(debug_.texts().empty()) << "no message";
}

}  // namespace
}  // namespace korvo_test
