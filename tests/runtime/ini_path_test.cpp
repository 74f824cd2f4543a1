// ini_path_test.cpp -- "Korvo.ini" resolution, redirects and the factory path.
#include <gtest/gtest.h>

#include <string>

#include "korvo/platform/path.h"
#include "korvo/runtime/ini_path.h"
#include "korvo_test/debug_capture.h"
#include "korvo_test/temp_dir.h"

namespace korvo_test {
namespace {

using korvo::ResolveFactoryDllPath;
using korvo::ResolveIniPath;

// A one-character string holding the host's path separator, used where the library joins paths
// itself.
const std::string kSep(1, KP_PATH_SEP);

// A drive letter, even with no separator after it as in "D:Korvo.ini", or a leading slash or
// backslash makes a path absolute.
TEST(IniPath, RelativeMeansNoDriveAndNoLeadingSeparator) {
  EXPECT_TRUE(korvo::IsRelativePath("cfg\\my.ini"));
  EXPECT_TRUE(korvo::IsRelativePath("cfg/my.ini"));
  EXPECT_FALSE(korvo::IsRelativePath("D:\\game\\Korvo.ini"));
  EXPECT_FALSE(korvo::IsRelativePath("D:Korvo.ini"));
  EXPECT_FALSE(korvo::IsRelativePath("\\game\\Korvo.ini"));
  EXPECT_FALSE(korvo::IsRelativePath("/game/Korvo.ini"));
}

// Everything up to and including the last '/' or '\\' is kept. A path with no separator gets the
// host separator inserted, so "my.ini" and "x.ini" give "my.ini" + sep + "x.ini".
TEST(IniPath, JoinTakesTheDirectoryUpToTheLastSeparatorOfEitherKind) {
  EXPECT_EQ(korvo::JoinToDirectoryOf("D:\\game\\cfg\\my.ini", "other.ini"), "D:\\game\\cfg\\other.ini");
  EXPECT_EQ(korvo::JoinToDirectoryOf("/game/cfg\\my.ini", "other.ini"), "/game/cfg\\other.ini");
  EXPECT_EQ(korvo::JoinToDirectoryOf("/game/cfg/my.ini", "sub\\x.ini"), "/game/cfg/sub\\x.ini");
  EXPECT_EQ(korvo::JoinToDirectoryOf("my.ini", "x.ini"), "my.ini" + kSep + "x.ini");
}

// Null or empty means Korvo.ini in the exe directory. A relative path is joined to that directory
// with the host separator, and an absolute one is used unchanged.
TEST(IniPath, RegistryPathSelectsTheFile) {
  EXPECT_EQ(ResolveIniPath(nullptr, "/exe"), "/exe" + kSep + "Korvo.ini");
  EXPECT_EQ(ResolveIniPath("", "/exe"), "/exe" + kSep + "Korvo.ini");
  EXPECT_EQ(ResolveIniPath("cfg\\my.ini", "/exe"), "/exe" + kSep + "cfg\\my.ini");
  EXPECT_EQ(ResolveIniPath("/abs/my.ini", "/exe"), "/abs/my.ini");
}

// The relative redirect in cfg/my.ini is joined to that file's own directory, giving
// cfg\\other.ini, and the redirect inside other.ini is not followed.
TEST(IniPath, RelativeRedirectIsJoinedToTheSelectedFileAndIsFinal) {
  TempDir exe;
  exe.Write("cfg/my.ini", "[Redirect]\nPath = other.ini\n");
  exe.Write("cfg/other.ini", "[Redirect]\nPath=third.ini\n");  // not examined
  EXPECT_EQ(ResolveIniPath("cfg\\my.ini", exe.path()), exe.path() + kSep + "cfg\\other.ini");
}

// Absolute redirects chain: a points to b and b to c. c's [Other] section is no redirect, so c is
// the answer.
TEST(IniPath, AbsoluteRedirectsAreFollowed) {
  TempDir dir;
  std::string c = dir.Write("c.ini", "[Other]\nPath=x\n");
  std::string b = dir.Write("b.ini", "[redirect]\npath=" + c + "\n");  // names match without case
  std::string a = dir.Write("a.ini", "[Redirect]\nPath=" + b + "\n");
  EXPECT_EQ(ResolveIniPath(a.c_str(), "/exe"), c);
}

// A Path made only of spaces and tabs counts as no redirect.
TEST(IniPath, BlankRedirectKeepsTheSelectedFile) {
  TempDir dir;
  std::string a = dir.Write("a.ini", "[Redirect]\nPath= \t \n");
  EXPECT_EQ(ResolveIniPath(a.c_str(), "/exe"), a);
}

// a and b point at each other. The resolver stops after 16 steps with a debug message, and the
// test accepts whichever of the two it stops on.
TEST(IniPath, CircularRedirectChainEndsAfterTheBound) {
  TempDir dir;
  std::string a = dir / "a.ini";
  std::string b = dir / "b.ini";
  dir.Write("a.ini", "[Redirect]\nPath=" + b + "\n");
  dir.Write("b.ini", "[Redirect]\nPath=" + a + "\n");
  DebugCapture debug;
  std::string result = ResolveIniPath(a.c_str(), "/exe");
  EXPECT_TRUE(result == a || result == b);
  EXPECT_NE(debug.joined().find("[Redirect] Path chain longer than 16 steps"), std::string::npos);
}

struct DllCase {
  const char* name;
  const char* ini;        // contents; "$DIR" stands for the ini's directory
  std::string expected;   // "$DIR" likewise
};

class FactoryDllPathTest : public ::testing::TestWithParam<DllCase> {};

// Replaces each "$DIR" in the text with the given directory.
std::string Expand(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("$DIR")) != std::string::npos;) text.replace(at, 4, dir);
  return text;
}

TEST_P(FactoryDllPathTest, Resolves) {
  TempDir dir;
  std::string ini = dir.Write("Korvo.ini", Expand(GetParam().ini, dir.path()));
  // A path the library joined to the ini's folder takes the host's
  // separator; an absolute one stays as the ini gives it.
  const std::string expected = Expand(GetParam().expected, dir.path());
  // rfind at position 0 tests whether expected starts with "$DIR", meaning the library built the
  // path from the ini's folder.
  const bool joined = std::string(GetParam().expected).rfind("$DIR", 0) == 0;
  EXPECT_EQ(ResolveFactoryDllPath(ini), joined ? korvo_test::HostSeparators(expected) : expected);
}

// The last lambda turns each case's name into its test name. DLL is read from section [361].
// NotUseDefaultDllPath "10" acts like "1", since only its first character counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, FactoryDllPathTest,
    ::testing::Values(
        DllCase{"AbsoluteDllIgnoresDllPath", "[361]\nDLL=/opt/f/fact.dll\n[DefaultValue]\nDllPath=bin\n",
                "/opt/f/fact.dll"},
        DllCase{"DllPathPrefixesRelativeDll", "[361]\nDLL=fact.dll\n[DefaultValue]\nDllPath=bin\n",
                "$DIR/bin" + kSep + "fact.dll"},
        DllCase{"NotUseDefaultDllPathJoinsToTheIniOnly",
                "[361]\nDLL=fact.dll\nNotUseDefaultDllPath=1\n[DefaultValue]\nDllPath=bin\n", "$DIR/fact.dll"},
        DllCase{"NotUseDefaultDllPathLooksAtTheFirstCharacter",
                "[361]\nDLL=fact.dll\nNotUseDefaultDllPath=10\n", "$DIR/fact.dll"},
        DllCase{"AbsoluteDllPathMakesAnAbsoluteCandidate", "[361]\nDLL=fact.dll\n[DefaultValue]\nDllPath=/opt/lib\n",
                "/opt/lib" + kSep + "fact.dll"},
        DllCase{"BlanksAreStripped", "[361]\nDLL=\t fact.dll \t\n", "$DIR/fact.dll"},
        DllCase{"NoDllPathJoinsTheValueToTheIni", "[361]\nDLL=sub\\fact.dll\n", "$DIR/sub\\fact.dll"}),
    [](const ::testing::TestParamInfo<DllCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvo_test
