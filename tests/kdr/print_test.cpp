// Text output: structure rendering, metalib dumps, offset-to-path names and value scanning.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kdr_test/test_metalib.h"
#include "korvo/kdr/print.h"
#include "korvo/kdr/values.h"

namespace {

#pragma pack(push, 1)
// Host image of a TPDUHead carrying an auth extension, packed to byte alignment so it lines up
// with the head meta. The tail pads out the union: 9 base bytes + 8 for EncMethod and AuthType + 4
// for Uin + (1 + 128 + 1 + 64) for the signatures + 63 = 278, which the assert below checks.
struct AuthHead {
  uint8_t magic, version, cmd, head_len, enc_head_len;
  int32_t body_len;
  int32_t enc_method, auth_type;
  int32_t uin;
  uint8_t sign_len, sign[128], sign2_len, sign2[64];
  uint8_t rest[269 - 8 - 198];
};
#pragma pack(pop)
static_assert(sizeof(AuthHead) == 278, "host head");

class Print : public ::testing::Test {
 protected:
  // A cmd-3 head with auth type 1 makes Ext resolve to AuthInfo and AuthData to AuthVXV1. Two sign
  // bytes and one sign2 byte give the counts the expected text shows, and HeadLen and BodyLen stay
  // zero from the memset.
  void SetUp() override {
    img_ = kdr_test::make_session_lib();
    head_meta_ = kdr_get_meta_by_name(img_.lib(), "TPDUHead");
    std::memset(&head_, 0, sizeof head_);
    head_.magic = 85;
    head_.version = 11;
    head_.cmd = 3;
    head_.enc_method = 1;
    head_.auth_type = 1;
    head_.uin = 287454020;
    head_.sign_len = 2;
    head_.sign[0] = 0xA1;
    head_.sign[1] = 0xA2;
    head_.sign2_len = 1;
    head_.sign2[0] = 0xB1;
  }
  // text_ starts as `room` filler bytes, so the output buffer has exactly that capacity.
  // kdr_sprintf reports the bytes written through out.len, and text_ is cut to that length, so a
  // test sees only what was produced, even on error.
  int render(const kdr_meta* m, const void* host, int32_t host_len, int32_t room = 4096,
             int32_t version = KDR_VERSION_NEWEST) {
    text_.assign(static_cast<size_t>(room), 'Z');
    kdr_buffer out{reinterpret_cast<uint8_t*>(&text_[0]), room};
    kdr_buffer h{static_cast<uint8_t*>(const_cast<void*>(host)), host_len};
    const int rc = kdr_sprintf(m, &out, &h, version);
    written_ = out.len;
    text_.resize(static_cast<size_t>(out.len));
    return rc;
  }

  kdr_test::Image img_;
  const kdr_meta* head_meta_ = nullptr;
  AuthHead head_;
  std::string text_;
  int32_t written_ = 0;
};

// Fields of one-byte unsigned type print in hex (85 as 0x55, 11 as 0xb) and int fields in decimal.
// Fields with a macros group print the macro name without the group prefix. SignData with two
// items shows [2], while Sign2Data with one shows no count.
const char kAuthHeadText[] =
    "[TPDUHead version=\"11\"]:"
    "\n    [Base]"
    "\n        Magic=0x55 "
    "\n        Version=0xb "
    "\n        Cmd=0x3 "
    "\n        HeadLen=0x0 "
    "\n        EncHeadLen=0x0 "
    "\n        BodyLen=0 "
    "\n    [Ext]"
    "\n        [AuthInfo]"
    "\n            EncMethod=TEA "
    "\n            AuthType=VXV1 "
    "\n            [AuthData]"
    "\n                [AuthVXV1]"
    "\n                    Uin=287454020 "
    "\n                    SignLen=0x2 "
    "\n                    SignData[2]=0xa1 0xa2 "
    "\n                    Sign2Len=0x1 "
    "\n                    Sign2Data=0xb1 "
    "\n";

TEST_F(Print, AuthHeadRendersNestedUnionsWithMacroNames) {
  ASSERT_EQ(KDR_OK, render(head_meta_, &head_, sizeof head_));
  EXPECT_EQ(kAuthHeadText, text_);
  EXPECT_EQ(static_cast<int32_t>(std::strlen(kAuthHeadText)), written_);
}

// The stream output must match kdr_sprintf byte for byte. A null stream is a bad argument, not a
// write.
TEST_F(Print, StreamOutputMatchesTheBuffer) {
  FILE* fp = std::tmpfile();
  ASSERT_NE(nullptr, fp);
  kdr_buffer h{reinterpret_cast<uint8_t*>(&head_), sizeof head_};
  ASSERT_EQ(KDR_OK, kdr_fprintf(head_meta_, fp, &h, KDR_VERSION_NEWEST));
  std::rewind(fp);
  std::string got(4096, '\0');
  got.resize(std::fread(&got[0], 1, got.size(), fp));
  std::fclose(fp);
  EXPECT_EQ(kAuthHeadText, got);
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_fprintf(head_meta_, nullptr, &h, KDR_VERSION_NEWEST));
}

// A room of 10 holds no complete line, so nothing counts as written. With 100 the result is a
// prefix of the full text ending on a line feed, so output is cut between lines, not inside one.
TEST_F(Print, BufferLimits) {
  EXPECT_EQ(KDR_ERR_TEXT_NO_SPACE, render(head_meta_, &head_, sizeof head_, 10));
  EXPECT_EQ(0, written_);
  EXPECT_EQ(KDR_ERR_TEXT_NO_SPACE, render(head_meta_, &head_, sizeof head_, 100));
  EXPECT_LT(written_, 100);
  EXPECT_EQ(0, std::string(kAuthHeadText).compare(0, text_.size(), text_));
  EXPECT_EQ('\n', text_.back());  // the closing line feed still fit
  // An empty buffer is full from the start, not a bad argument.
  EXPECT_EQ(KDR_ERR_TEXT_NO_SPACE, render(head_meta_, &head_, sizeof head_, 0));
  EXPECT_EQ(0, written_);
  kdr_buffer h{reinterpret_cast<uint8_t*>(&head_), sizeof head_};
  // A null data pointer with a positive length, and a negative length, are both rejected as bad
  // arguments.
  kdr_buffer no_ptr{nullptr, 16};
  kdr_buffer negative{reinterpret_cast<uint8_t*>(&text_[0]), -1};
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_sprintf(head_meta_, nullptr, &h, KDR_VERSION_NEWEST));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_sprintf(head_meta_, &no_ptr, &h, KDR_VERSION_NEWEST));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_sprintf(head_meta_, &negative, &h, KDR_VERSION_NEWEST));
}

// The head's Version byte is TPDUBase's version indicator. At 10 it drops the version-11
// EncHeadLen, yet the title still shows 11, the version asked for.
TEST_F(Print, VersionRules) {
  // Base at version 10: EncHeadLen is left out.
  head_.version = 10;
  ASSERT_EQ(KDR_OK, render(head_meta_, &head_, sizeof head_));
  EXPECT_EQ(std::string::npos, text_.find("EncHeadLen"));
  EXPECT_NE(std::string::npos, text_.find("[TPDUHead version=\"11\"]:"));
  // The indicator limits TPDUBase only: its sibling's version-11 field stays.
  EXPECT_NE(std::string::npos, text_.find("EncMethod=TEA"));
  // A version below the meta's base.
  EXPECT_EQ(KDR_ERR_CUT_VERSION, render(head_meta_, &head_, sizeof head_, 4096, 9));
  EXPECT_EQ(0, written_);
  head_.version = 9;
  EXPECT_EQ(KDR_ERR_BAD_VERSION_INDICATOR, render(head_meta_, &head_, sizeof head_));
}

TEST_F(Print, ErrorsStopTheWalk) {
  // A string with no NUL within its unit: the name is written, then KDR_ERR_STRING_TOO_LONG.
  const kdr_meta* token = kdr_get_meta_by_name(img_.lib(), "TVXUserToken");
  // TVXUserToken is 20 host bytes: Uin's 4 and Pass's 16. Twenty 'x' bytes leave Pass without a
  // NUL. Once byte 19 is zeroed, Pass holds 15 characters.
  std::vector<uint8_t> host(20, 'x');
  EXPECT_EQ(KDR_ERR_STRING_TOO_LONG, render(token, host.data(), 20));
  EXPECT_NE(std::string::npos, text_.find("Pass=\n"));
  host[19] = 0;
  ASSERT_EQ(KDR_OK, render(token, host.data(), 20));
  EXPECT_NE(std::string::npos, text_.find("Pass=xxxxxxxxxxxxxxx \n"));
  // A negative count.
  const kdr_meta* ident = kdr_get_meta_by_name(img_.lib(), "TPDUExtIdent");
  // TPDUExtIdent is the int Len plus 64 bytes of EncryptIdent, and a Len of -1 is rejected as a
  // bad count.
  std::vector<uint8_t> id(68, 0);
  const int32_t minus = -1;
  std::memcpy(id.data(), &minus, 4);
  EXPECT_EQ(KDR_ERR_BAD_REFER, render(ident, id.data(), 68));
  // Host data shorter than the structure.
  EXPECT_EQ(KDR_ERR_HOST_NO_SPACE, render(head_meta_, &head_, 20));
}

// Offsets are host offsets into TPDUFrame. Bytes 5 to 8 are the int BodyLen after five one-byte
// fields, and offset 9 opens Ext, named through its first member ChgSkey. Offset 278, the head's
// host size, is where Body starts.
TEST(OffsetPath, NamesTheEntryAtAnOffset) {
  kdr_test::Image img = kdr_test::make_session_lib();
  const kdr_meta* frame = kdr_get_meta_by_name(img.lib(), "TPDUFrame");
  EXPECT_STREQ("Head.Base.BodyLen", kdr_entry_off_to_path(frame, 5));
  EXPECT_STREQ("Head.Base.BodyLen", kdr_entry_off_to_path(frame, 8));
  EXPECT_STREQ("Head.Ext.ChgSkey.Type", kdr_entry_off_to_path(frame, 9));
  EXPECT_STREQ("Body", kdr_entry_off_to_path(frame, 278));
  EXPECT_STREQ("UnKnow", kdr_entry_off_to_path(frame, 279));
  EXPECT_STREQ("Unknow", kdr_entry_off_to_path(frame, -1));
  EXPECT_STREQ("Unknow", kdr_entry_off_to_path(nullptr, 0));
  const kdr_meta* sig = kdr_get_meta_by_name(img.lib(), "TVXSigInfo");
  // The sum walks 44 bytes of BaseGameSig, then SignLen and its 128 bytes, then Sign2Len and its
  // 64 bytes. It continues through UserInfo's Uin, Face and three char fields and ends 5 bytes
  // into Nick.
  EXPECT_STREQ("UserInfo.Nick", kdr_entry_off_to_path(sig, 44 + 1 + 128 + 1 + 64 + 4 + 2 + 3 + 5));
}

// Each expected piece is searched for anywhere in the dump, so neither order nor the text between
// pieces is checked.
TEST(Dump, WritesTheDocumentedLines) {
  kdr_test::Image img = kdr_test::make_session_lib();
  FILE* fp = std::tmpfile();
  ASSERT_NE(nullptr, fp);
  kdr_dump_metalib(img.lib(), fp);
  std::rewind(fp);
  std::string text(1 << 20, '\0');
  text.resize(std::fread(&text[0], 1, text.size(), fp));
  std::fclose(fp);
  for (const char* line : {
           "\nMetalib(\"tvxapi\"): Magic: 2d6 Build: 8 ID=-1 ver=11 Metas 27/27 Macros:46/46 \n",
           "Macro Name=\"TPDU_MAGIC\" id=85 Desciption: first byte of every head, the letter U\n",
           "Macro Name=\"TVX_KEY_LEN\" id=16 Desciption: \n",
           "macrosgroup[0]: name=TSEC_ENC desc= cipher of the session ptr:",
           "idx: 3 Macro Name=\"TSEC_ENC_AES\" id=3 \n",
           "idx: 0  id=0 Macro Name=\"TSEC_ENC_NONE\"\n",
           "\nMeta(name=\"TPDUBase\") memsize<1340> version<idx:-1, 10, CurVer:11> ID<idx:-1, -1>",
           "\t\t EntriesNum: 6 Type<idx: 1 1> UnitSize<HSize: 9 NSize: 9> Flag: 00000005\n",
           "\t\t uniqueentryname: true\n",
           "\tEntry:\tName=\"EncHeadLen\" ID<idx:-1 -1> type<idx: 3 3> version<idx:-1 11>\n",
           "chDBFlag\xA3\xBA" "0x0",
           "\t\t Select<ptrEntry: ",
           "<ID:-1 idx:0  >",
           "<name:TPDUBase         idx:0  > ",
       }) {
    EXPECT_NE(std::string::npos, text.find(line)) << line;
  }
  // Nothing for a null image or a foreign build.
  fp = std::tmpfile();
  kdr_dump_metalib(nullptr, fp);
  // Neither the null image nor the changed build field writes anything, so the file position stays
  // at 0.
  img.lib()->build = 7;
  kdr_dump_metalib(img.lib(), fp);
  EXPECT_EQ(0, std::ftell(fp));
  std::fclose(fp);
}

TEST(ScanValue, ParsesIntoHostStorage) {
  kdr_test::Image img = kdr_test::make_empty();
  kdr_metalib* lib = img.lib();
  ASSERT_EQ(KDR_OK, kdr_add_macro(lib, "COLOR_RED", 2, nullptr));
  const char* members[] = {"COLOR_RED"};
  ASSERT_EQ(KDR_OK, kdr_add_macrosgroup(lib, "COLOR", nullptr, members, 1));
  kdr_entry_def c = kdr_test::entry("C", "short");
  c.macrosgroup = "COLOR";
  kdr_entry_def s = kdr_test::entry("S", "string");
  s.size = "6";
  kdr_entry_def w = kdr_test::entry("W", "wstring");
  w.size = "8";
  kdr_test::add_meta(lib, "In", KDR_TYPE_STRUCT, {kdr_test::entry("X", "int")});
  kdr_test::add_meta(lib, "All", 1,
                     {c, kdr_test::entry("D", "date"), kdr_test::entry("T", "datetime"), kdr_test::entry("Ip", "ip"), s,
                      w, kdr_test::entry("F", "double"), kdr_test::entry("N", "In")});
  const kdr_meta* m = kdr_get_meta_by_name(lib, "All");
  auto e = [m](const char* n) { return kdr_get_entry_by_name(m, n); };
  uint8_t buf[16] = {};
  ASSERT_EQ(KDR_OK, kdr_entry_scan_value(lib, e("C"), buf, 2, "COLOR_RED"));
  EXPECT_EQ(2, buf[0]);
  // A 0x-prefixed number lands in host order, and the test expects the low byte 0x02 first.
  ASSERT_EQ(KDR_OK, kdr_entry_scan_value(lib, e("C"), buf, 2, "0x102"));
  EXPECT_EQ(0x02, buf[0]);
  EXPECT_EQ(0x01, buf[1]);
  EXPECT_EQ(KDR_ERR_NO_MACRO, kdr_entry_scan_value(lib, e("C"), buf, 2, "COLOR_BLUE"));
  ASSERT_EQ(KDR_OK, kdr_entry_scan_value(lib, e("D"), buf, 4, "2012-02-29"));
  kdr_date_t d;
  std::memcpy(&d, buf, 4);
  EXPECT_STREQ("2012-02-29", kdr_date_to_str(&d));
  // 2010 is not a leap year, and hour 24 is out of range.
  EXPECT_EQ(KDR_ERR_BAD_DATE, kdr_entry_scan_value(lib, e("D"), buf, 4, "2010-02-29"));
  EXPECT_EQ(KDR_ERR_BAD_DATETIME, kdr_entry_scan_value(lib, e("T"), buf, 8, "2010-02-28 24:00:00"));
  ASSERT_EQ(KDR_OK, kdr_entry_scan_value(lib, e("Ip"), buf, 4, "10.0.0.1"));
  EXPECT_EQ(10, buf[0]);
  EXPECT_EQ(1, buf[3]);
  ASSERT_EQ(KDR_OK, kdr_entry_scan_value(lib, e("S"), buf, 6, "hello"));
  EXPECT_STREQ("hello", reinterpret_cast<char*>(buf));
  // S holds 6 bytes: five characters plus the NUL fit, six characters do not.
  EXPECT_EQ(KDR_ERR_STRING_TOO_LONG, kdr_entry_scan_value(lib, e("S"), buf, 6, "hello!"));
  // "中A" in GBK.
  ASSERT_EQ(KDR_OK, kdr_entry_scan_value(lib, e("W"), buf, 8, "\xD6\xD0" "A"));
  // Wide characters take two-byte units, low byte first. 'A' fills bytes 2 and 3, and the
  // terminator fills bytes 4 and 5.
  EXPECT_EQ(0x2D, buf[0]);
  EXPECT_EQ(0x4E, buf[1]);
  EXPECT_EQ('A', buf[2]);
  EXPECT_EQ(0, buf[4] | buf[5]);
  EXPECT_EQ(KDR_ERR_TO_WIDE_FAILED, kdr_entry_scan_value(lib, e("W"), buf, 8, "\xFF"));
  ASSERT_EQ(KDR_OK, kdr_entry_scan_value(lib, e("F"), buf, 8, "2.5"));
  double f;
  std::memcpy(&f, buf, 8);
  EXPECT_EQ(2.5, f);
  // A structure-typed entry cannot be scanned, and an 8-byte double does not fit in 4 bytes of
  // room.
  EXPECT_EQ(KDR_ERR_BAD_DATA_TYPE, kdr_entry_scan_value(lib, e("N"), buf, 4, "1"));
  EXPECT_EQ(KDR_ERR_HOST_NO_SPACE, kdr_entry_scan_value(lib, e("F"), buf, 4, "1"));
}

}  // namespace
