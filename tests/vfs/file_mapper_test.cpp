// file_mapper_test.cpp -- the file mapper (263): case folding, latest registration wins, bounds, the shared listing.
#include "korvo/vfs/file_mapper.h"

#include <string>
#include <vector>

#include "components/vfs/filemapper.h"
#include "tests/vfs/vfs_fixture.h"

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
    if (mapper_) mapper_->Destroy();
    EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
    VfsTest::TearDown();
  }

  IVfsFileMapper* mapper_ = nullptr;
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
  IVfsFileMapper* made = korvo::vfs::CreateFileMapper(&own);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetComponentID(), 263u);
  made->Destroy();
  control_->create = [](uint32_t, const char*) { return static_cast<korvo::IComponent*>(nullptr); };
  EXPECT_EQ(korvo::vfs::CreateFileMapper(&own), nullptr);
  EXPECT_EQ(Shapes(own.lines), std::vector<std::string>{ErrorShape("filemapper", "create filemapper interface fail!")});
}

// The listing position is one for the whole library and never rewinds, so
// everything about it is seen in one test, in order.
TEST_F(FileMapperTest, ListingIsSharedOrderedAndSurvivesRemovalBehindIt) {
  for (const char* name : {"c.txt", "A.txt", "b.txt", "e.txt"}) mapper_->AddMapping(name, 1, 0);
  EXPECT_STREQ(mapper_->NextMappedName(), "a.txt");
  EXPECT_STREQ(mapper_->NextMappedName(), "b.txt");

  // The names around the position may change: it continues after the last
  // name it gave, even when that name is gone.
  mapper_->Clear();
  for (const char* name : {"a.txt", "d.txt", "e.txt"}) mapper_->AddMapping(name, 1, 0);
  EXPECT_STREQ(mapper_->NextMappedName(), "d.txt");

  // Another mapper continues the same listing.
  IVfsFileMapper* other = Make<IVfsFileMapper>();
  ASSERT_NE(other, nullptr);
  other->AddMapping("dz.txt", 2, 0);
  other->AddMapping("f.txt", 2, 0);
  EXPECT_STREQ(other->NextMappedName(), "dz.txt");
  EXPECT_STREQ(other->NextMappedName(), "f.txt");
  EXPECT_EQ(other->NextMappedName(), nullptr);
  other->Destroy();

  // At the end for good.
  mapper_->AddMapping("z.txt", 1, 0);
  EXPECT_EQ(mapper_->NextMappedName(), nullptr);
}

}  // namespace
}  // namespace korvo_test
