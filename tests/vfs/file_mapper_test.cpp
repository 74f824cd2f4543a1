// file_mapper_test.cpp -- the file mapper (263): case folding, latest registration wins, bounds, the shared listing.
#include "korvo/vfs/file_mapper.h"

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "file_mapper.h"
#include "korvo/base/ascii.h"
#include "vfs_fixture.h"

namespace korvo_test {
namespace {

using korvo::vfs::IVfsFileMapper;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::VfsValue;

class FileMapperTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    mapper_ = Make<IVfsFileMapper>();
    ASSERT_NE(mapper_, nullptr);
  }
  void TearDown() override {
    mapper_.reset();
    EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
    VfsTest::TearDown();
  }

  korvo::vfs::Owned<IVfsFileMapper> mapper_;
};

TEST_F(FileMapperTest, NamesFoldOnlyAsciiLettersAndTheLatestRegistrationWins) {
  EXPECT_EQ(mapper_->GetComponentID(), 263u);
  ASSERT_EQ(mapper_->AddMapping("Data\\Maps\\TOWN.MAP", 4, 0x1234), 1);
  VfsValue value = 0;
  EXPECT_EQ(mapper_->FindMapping("data\\maps\\town.map", &value), 4);
  EXPECT_EQ(value, 0x1234u);
  EXPECT_EQ(mapper_->FindMapping("DATA\\MAPS\\TOWN.MAP", nullptr), 4);

  // Another owner takes the name over, whatever the case it uses.
  ASSERT_EQ(mapper_->AddMapping("data\\maps\\Town.map", 9, 77), 1);
  EXPECT_EQ(mapper_->FindMapping("data\\maps\\town.map", &value), 9);
  EXPECT_EQ(value, 77u);

  // Bytes beyond ASCII are compared as they are: \xC4 and \xE4 (upper
  // and lower A with diaeresis in Latin-1) are different names.
  ASSERT_EQ(mapper_->AddMapping("\xC4.txt", 1, 1), 1);
  EXPECT_EQ(mapper_->FindMapping("\xE4.txt", nullptr), kInvalidHandle);
  EXPECT_EQ(mapper_->FindMapping("\xC4.TXT", nullptr), 1);
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(FileMapperTest, UnknownNamesLeaveTheValueAlone) {
  mapper_->AddMapping("a.txt", 1, 5);
  VfsValue value = 0xDEAD;
  EXPECT_EQ(mapper_->FindMapping("b.txt", &value), kInvalidHandle);
  EXPECT_EQ(mapper_->FindMapping("", &value), kInvalidHandle);
  EXPECT_EQ(value, 0xDEADu);
  mapper_->Clear();
  EXPECT_EQ(mapper_->FindMapping("a.txt", &value), kInvalidHandle);
  EXPECT_EQ(value, 0xDEADu);
  EXPECT_TRUE(sink_.lines.empty());
}

// Enough names, some near the longest, to grow the table several times and
// fill more than one chunk of entries and of name text.
TEST_F(FileMapperTest, ManyNamesStayFoundThroughGrowthReplacementAndClear) {
  constexpr int kNames = 3000;
  auto name_of = [](int i) {
    return "Dir" + std::to_string(i % 7) + "\\" + std::string(i % 37 == 0 ? 480 : 0, 'X') + "File" + std::to_string(i) +
           ".Dat";
  };
  for (int i = 0; i < kNames; ++i) ASSERT_EQ(mapper_->AddMapping(name_of(i).c_str(), i % 5, VfsValue(i)), 1) << i;
  // Every other name taken over by another owner, spelt in lower case.
  for (int i = 0; i < kNames; i += 2)
    ASSERT_EQ(mapper_->AddMapping(korvo::AsciiLower(name_of(i)).c_str(), 100 + i, VfsValue(i + 1)), 1);

  for (int i = 0; i < kNames; ++i) {
    VfsValue value = 0;
    const bool taken_over = i % 2 == 0;
    ASSERT_EQ(mapper_->FindMapping(korvo::AsciiLower(name_of(i)).c_str(), &value), taken_over ? 100 + i : i % 5) << i;
    EXPECT_EQ(value, VfsValue(taken_over ? i + 1 : i)) << i;
  }
  for (const char* unknown : {"dir0\\file3000.dat", "dir1\\file0.dat", "dir0\\file0.da", "dir0\\file0.datx"})
    EXPECT_EQ(mapper_->FindMapping(unknown, nullptr), kInvalidHandle) << unknown;
  EXPECT_EQ(mapper_->FindMapping("dir0\\file0.dat", nullptr), kInvalidHandle);  // 0 has the long middle
  EXPECT_EQ(mapper_->FindMapping(("dir0\\" + std::string(480, 'x') + "file0.dat").c_str(), nullptr), 100);

  mapper_->Clear();
  for (int i = 0; i < kNames; i += 97)
    EXPECT_EQ(mapper_->FindMapping(name_of(i).c_str(), nullptr), kInvalidHandle) << i;
  ASSERT_EQ(mapper_->AddMapping(name_of(5).c_str(), 8, 9), 1);
  VfsValue value = 0;
  EXPECT_EQ(mapper_->FindMapping(name_of(5).c_str(), &value), 8);
  EXPECT_EQ(value, 9u);
  EXPECT_TRUE(sink_.lines.empty());
}

// Random registrations, lookups and clears over a pool of names in mixed
// case, against a plain map of the lower-cased names.
TEST_F(FileMapperTest, AgreesWithAPlainMapOverRandomChanges) {
  std::mt19937 gen(7);
  std::vector<std::string> pool;
  for (int i = 0; i < 700; ++i) pool.push_back("p" + std::to_string(gen() % 5) + "\\N" + std::to_string(i) + ".x");
  auto spelt = [&](const std::string& name) {  // the name in a random case
    std::string s = name;
    for (char& c : s)
      c = gen() % 2 ? korvo::AsciiLower(c) : korvo::AsciiUpper(c);
    return s;
  };
  std::map<std::string, std::pair<int32_t, VfsValue>> model;
  for (int step = 0; step < 20000; ++step) {
    const std::string& name = pool[gen() % pool.size()];
    const std::string key = korvo::AsciiLower(name);
    const unsigned op = gen() % 1000;
    if (op < 600) {
      const int32_t owner = static_cast<int32_t>(gen() % 10);
      const VfsValue value = gen();
      ASSERT_EQ(mapper_->AddMapping(spelt(name).c_str(), owner, value), 1);
      model[key] = {owner, value};
    } else if (op < 998) {
      VfsValue value = 0x5555;
      const auto it = model.find(key);
      ASSERT_EQ(mapper_->FindMapping(spelt(name).c_str(), &value),
                it == model.end() ? kInvalidHandle : it->second.first)
          << step << " " << key;
      EXPECT_EQ(value, it == model.end() ? VfsValue(0x5555) : it->second.second) << step << " " << key;
    } else {
      mapper_->Clear();
      model.clear();
    }
  }
  for (const std::string& name : pool) {
    const std::string key = korvo::AsciiLower(name);
    const auto it = model.find(key);
    EXPECT_EQ(mapper_->FindMapping(key.c_str(), nullptr), it == model.end() ? kInvalidHandle : it->second.first) << key;
  }
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(FileMapperTest, BadArgumentsAreRefusedWithParamError) {
  const std::string longest(IVfsFileMapper::kMaxNameLength, 'x');
  // A name cut to fit would share its entry with every name of the same start.
  const std::string too_long = longest + "y";
  EXPECT_EQ(mapper_->AddMapping(nullptr, 1, 0), 0);
  EXPECT_EQ(mapper_->AddMapping("a", kInvalidHandle, 0), 0);
  EXPECT_EQ(mapper_->AddMapping(too_long.c_str(), 1, 0), 0);
  EXPECT_EQ(mapper_->FindMapping(nullptr, nullptr), kInvalidHandle);
  EXPECT_EQ(Reported(), std::vector<std::string>(4, ErrorShape("filemapper", "param error!")));

  sink_.lines.clear();
  EXPECT_EQ(mapper_->AddMapping(longest.c_str(), 3, 0), 1);
  EXPECT_EQ(mapper_->FindMapping(longest.c_str(), nullptr), 3);
  EXPECT_EQ(mapper_->FindMapping(too_long.c_str(), nullptr), kInvalidHandle);
  EXPECT_EQ(mapper_->AddMapping("a", -5, 0), 1);  // only -1 is the invalid owner
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(FileMapperTest, CreationReportsAMissingComponent) {
  CaptureSink own;
  korvo::vfs::Owned<IVfsFileMapper> made(korvo::vfs::CreateFileMapper(&own));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetComponentID(), 263u);
  made.reset();
  control_->create = [](uint32_t, const char*) { return static_cast<korvo::IComponent*>(nullptr); };
  EXPECT_EQ(korvo::vfs::CreateFileMapper(&own), nullptr);
  EXPECT_EQ(Shapes(own.lines), std::vector<std::string>{ErrorShape("filemapper", "create filemapper interface fail!")});
}

// The listing position is one for the whole library and never rewinds, so
// everything about it is seen in one test, in order.
TEST_F(FileMapperTest, ListingIsSharedOrderedAndSurvivesRemovalBehindIt) {
  for (const char* name : {"c.txt", "A.txt", "b.txt", "e.txt"}) mapper_->AddMapping(name, 1, 0);
  EXPECT_STREQ(mapper_->NextMappedName(), "a.txt");
  const char* given = mapper_->NextMappedName();
  EXPECT_STREQ(given, "b.txt");

  // What was handed out stays readable while its name is registered, however
  // much is added (and the name taken over) behind it; the listing sees the
  // names added after the position.
  for (int i = 0; i < 2000; ++i) mapper_->AddMapping(("b" + std::to_string(10000 + i)).c_str(), 1, 0);
  mapper_->AddMapping("B.TXT", 3, 0);
  EXPECT_STREQ(given, "b.txt");
  EXPECT_STREQ(mapper_->NextMappedName(), "b10000");
  EXPECT_STREQ(mapper_->NextMappedName(), "b10001");

  // The names around the position may change: it continues after the last
  // name it gave, even when that name is gone.
  mapper_->Clear();
  for (const char* name : {"a.txt", "d.txt", "e.txt"}) mapper_->AddMapping(name, 1, 0);
  EXPECT_STREQ(mapper_->NextMappedName(), "d.txt");

  // Another mapper continues the same listing.
  const korvo::vfs::Owned<IVfsFileMapper> other = Make<IVfsFileMapper>();
  ASSERT_NE(other, nullptr);
  other->AddMapping("dz.txt", 2, 0);
  other->AddMapping("f.txt", 2, 0);
  other->AddMapping("\xE4.txt", 2, 0);
  EXPECT_STREQ(other->NextMappedName(), "dz.txt");
  EXPECT_STREQ(other->NextMappedName(), "f.txt");
  // Bytes order as unsigned: beyond ASCII comes after z.
  EXPECT_STREQ(other->NextMappedName(), "\xE4.txt");
  EXPECT_EQ(other->NextMappedName(), nullptr);

  // At the end for good.
  mapper_->AddMapping("z.txt", 1, 0);
  EXPECT_EQ(mapper_->NextMappedName(), nullptr);
}

}  // namespace
}  // namespace korvo_test
