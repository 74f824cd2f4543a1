// profile_test.cpp -- private profile reads: matching, defaults, size limits.
#include <gtest/gtest.h>

#include <string>

#include "korvo/platform/profile.h"
#include "korvo_test/temp_dir.h"

namespace korvo_test {
namespace {

// The text mixes CR LF and LF lines, padding, quotes, a key with no equals sign, a repeated
// section and a repeated key. Each case below reads one of them.
const char kIni[] =
    "; a comment line\n"
    "[Redirect]\n"
    "Path = other.ini  \n"
    "[361]\r\n"
    "DLL=\t fact.dll \t\r\n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Empty=\n"
    "NoEquals\n"
    "Number=42abc\n"
    "Negative=-7\n"
    "  Indented Key  =  v  \n"
    "[361]\n"
    "DLL=second-section-ignored.dll\n"
    "[Other]\n"
    "DLL=other.dll\n"
    "Dup=first\n"
    "Dup=second\n";

struct ProfileCase {
  const char* section;
  const char* key;
  const char* def;
  const char* expected;
};

// The directory is made once and never deleted, so every test of the suite shares it. Each fixture
// instance writes test.ini into it again.
class ProfileTest : public ::testing::TestWithParam<ProfileCase> {
 protected:
  static TempDir& Dir() {
    static TempDir* dir = new TempDir;
    return *dir;
  }
  std::string ini_ = Dir().Write("test.ini", kIni);
};

TEST_P(ProfileTest, ReadsTheValue) {
  const ProfileCase& c = GetParam();
  char out[64];
  // The return value is the length of the text written, without the terminator.
  uint32_t n = kp_profile_get_string(c.section, c.key, c.def, out, sizeof out, ini_.c_str());
  EXPECT_STREQ(out, c.expected);
  EXPECT_EQ(n, std::string(c.expected).size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileTest,
    ::testing::Values(ProfileCase{"Redirect", "Path", "", "other.ini"},     // blanks trimmed
                      ProfileCase{"redirect", "PATH", "", "other.ini"},     // case ignored
                      ProfileCase{"361", "DLL", "", "fact.dll"},            // CR LF lines, tabs
                      ProfileCase{"361", "Quoted", "", "  spaced  "},       // quotes removed
                      ProfileCase{"361", "Single", "", "x"},
                      ProfileCase{"361", "Empty", "dflt", ""},              // present but empty
                      ProfileCase{"361", "NoEquals", "dflt", "dflt"},
                      ProfileCase{"361", "Indented Key", "", "v"},
                      ProfileCase{"361", "Missing", "dflt  \t", "dflt"},    // default loses trailing blanks
                      ProfileCase{"361", "Missing", nullptr, ""},
                      ProfileCase{"Nowhere", "DLL", "d", "d"},
                      ProfileCase{"Other", "DLL", "", "other.dll"},         // first section of a name only
                      ProfileCase{"Other", "Dup", "", "first"}));

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
  char out[16];
  // A missing file and a null file name both give the default, with its length 3.
  EXPECT_EQ(kp_profile_get_string("361", "DLL", "def", out, sizeof out, (Dir() / "none.ini").c_str()), 3u);
  EXPECT_STREQ(out, "def");
  EXPECT_EQ(kp_profile_get_string("361", "DLL", "def", out, sizeof out, nullptr), 3u);
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
  char out[5];
  // Five bytes hold four characters and the terminator, so "other.ini" is cut to "othe" and 4 is
  // returned. A one-byte buffer gets only the terminator and 0. A null buffer of size 0 is
  // accepted and returns 0.
  EXPECT_EQ(kp_profile_get_string("Redirect", "Path", "", out, sizeof out, ini_.c_str()), 4u);
  EXPECT_STREQ(out, "othe");
  char one[1] = {'x'};
  EXPECT_EQ(kp_profile_get_string("Redirect", "Path", "", one, 1, ini_.c_str()), 0u);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(kp_profile_get_string("Redirect", "Path", "", nullptr, 0, ini_.c_str()), 0u);
}

TEST_F(ProfileTest, BackslashPathsReachTheFile) {
  // The file is written through a slash path and then read through a backslash path that names the
  // same file.
  std::string ini = Dir().Write("sub/win.ini", "[A]\nB=c\n");
  std::string windows_form = Dir().path() + "\\sub\\win.ini";
  char out[8];
  kp_profile_get_string("A", "B", "", out, sizeof out, windows_form.c_str());
  EXPECT_STREQ(out, "c");
}

TEST_F(ProfileTest, IntegersReadLeadingDigits) {
  // Leading digits and a sign are read and the rest ignored, so "42abc" gives 42 and "-7" gives
  // -7. A value that starts with a letter, "fact.dll", and a missing key both give the default 5.
  EXPECT_EQ(kp_profile_get_int("361", "Number", 5, ini_.c_str()), 42);
  EXPECT_EQ(kp_profile_get_int("361", "Negative", 5, ini_.c_str()), -7);
  EXPECT_EQ(kp_profile_get_int("361", "DLL", 5, ini_.c_str()), 5);
  EXPECT_EQ(kp_profile_get_int("361", "Missing", 5, ini_.c_str()), 5);
}

}  // namespace
}  // namespace korvo_test
