// Test images: a metalib with the session packet layouts, built through the builder.
#include "test_metalib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kdr_test {

// The size is added up by hand: the header, 52 bytes per meta slot, 72 per macro slot for 64
// macros and 8 per group slot for 8 groups, then the meta, string and group areas. Rounding up to
// whole 32-bit words keeps the image 4-byte aligned.
Image make_empty(int32_t metas, int32_t version, const char* name) {
  Image img;
  kdr_metalib_params p{};
  p.id = -1;
  p.param = 1;
  p.max_metas = metas;
  p.max_macros = 64;
  p.max_groups = 8;
  p.meta_area_size = metas * (KDR_META_HEAD_SIZE + 16 * KDR_ENTRY_SIZE);
  p.string_size = 4096;
  p.group_area_size = 1024;
  p.version = version;
  p.name = name;
  p.total_size = KDR_HEADER_SIZE + 52 * metas + 72 * 64 + 8 * 8 + p.meta_area_size + p.string_size +
                 p.group_area_size;
  img.words.resize(static_cast<size_t>(p.total_size + 3) / 4);
  EXPECT_EQ(KDR_OK, kdr_init_metalib(img.words.data(), &p));
  return img;
}

kdr_entry_def entry(const char* name, const char* type, const char* count, const char* refer) {
  kdr_entry_def d{};
  d.name = name;
  d.type = type;
  d.count = count;
  d.refer = refer;
  return d;
}

// entries is a by-value copy, so its data pointer stays valid for the kdr_add_meta call. A failing
// ASSERT returns from this helper only.
void add_meta(kdr_metalib* lib, const char* name, int32_t type_id, std::vector<kdr_entry_def> entries,
              const char* version, const char* sizeinfo, const char* vi) {
  kdr_meta_def m{};
  m.name = name;
  m.type_id = type_id;
  m.version = version;
  m.sizeinfo = sizeinfo;
  m.versionindicator = vi;
  m.entries = entries.data();
  m.entry_count = static_cast<int32_t>(entries.size());
  ASSERT_EQ(KDR_OK, kdr_add_meta(lib, &m)) << name;
}

namespace {

struct MacroDef {
  const char* name;
  int32_t value;
};

// Values repeat across families, such as 0 and 1 in both TSEC groups. Each group below takes its
// members by name.
constexpr MacroDef kMacros[] = {
    {"TSEC_ENC_NONE", 0}, {"TSEC_ENC_TEA", 1}, {"TSEC_ENC_VX", 2}, {"TSEC_ENC_AES", 3},
    {"TSEC_AUTH_NONE", 0}, {"TSEC_AUTH_VXV1", 1}, {"TSEC_AUTH_VXV2", 2}, {"TSEC_AUTH_VXUNIFIED", 3},
    {"TVX_KEY_LEN", 16}, {"TVX_MAX_NAME_LEN", 32}, {"TVX_MAX_IDENT_LEN", 16}, {"TVX_MAX_SIGN_LEN", 128},
    {"TVX_MAX_SIGN2_LEN", 64}, {"TVX_IDENT_LEN", 16}, {"TVX_MAX_USERIDENT_LEN", 64},
    {"TVX_MAX_PASSWD_LEN", 16}, {"TVX_SVCBITMAP_LEN", 12}, {"TVX_SVCBITMAP_EXT_LEN", 8},
    {"TVX_UNIFIED_MAX_SIGN_LEN", 256}, {"TVX_UNIFIED_MAX_ENCSIGN_LEN", 128},
    {"TVX_UNIFIED_MAX_ENCSIGN2_LEN", 32}, {"TVX_UNIFIED_CUSTOMINFO_LEN", 32},
    {"TPDU_MAX_ENCRYPTSKEY_LEN", 128}, {"TPDU_MAX_ENCRYPTIDENT_LEN", 64}, {"TPDU_MAX_ENCRYPTSYN_LEN", 128},
    {"TPDU_MAX_ENCRYPTSYNACK_LEN", 128}, {"TPDU_MAGIC", 85}, {"TPDU_VERSION", 11},
    {"TPDU_CMD_NONE", 0}, {"TPDU_CMD_CHGSKEY", 1}, {"TPDU_CMD_QUEINFO", 2}, {"TPDU_CMD_AUTH", 3},
    {"TPDU_CMD_IDENT", 4}, {"TPDU_CMD_PLAIN", 5}, {"TPDU_CMD_RELAY", 6}, {"TPDU_CMD_STOP", 7},
    {"TPDU_CMD_SYN", 8}, {"TPDU_CMD_SYNACK", 9}, {"TPDU_JUMP_SERVER_RELAY", 1},
    {"TPDU_NETWORK_FAILURE_RELAY", 2}, {"TPDU_CLIENT_CRASH_RELAY", 3}, {"TPDU_STOP_HUBD_SHUTDOWN", 6},
    {"TPDU_STOP_SVR_CLOSE", 11}, {"TPDU_STOP_SVR_KICKOFF", 12}, {"TPDU_STOP_CLI_RELOGIN", 13},
    {"TPDU_STOP_CLI_LOGOUT", 14},
};

// This is called only after every kMacros entry is in the image, so each member name is already
// present. The group gets no description.
void group(kdr_metalib* lib, const char* name, std::vector<const char*> members) {
  ASSERT_EQ(KDR_OK, kdr_add_macrosgroup(lib, name, nullptr, members.data(), static_cast<int32_t>(members.size())));
}

// Sets the entry's version and macros group. A nullptr version leaves the entry unversioned, and
// leaving out the group clears it.
kdr_entry_def with(kdr_entry_def d, const char* version, const char* group = nullptr) {
  d.version = version;
  d.macrosgroup = group;
  return d;
}

// The entry is a union member chosen when the selector's value equals id, given here as a macro
// name.
kdr_entry_def member(const char* name, const char* type, const char* id) {
  kdr_entry_def d = entry(name, type);
  d.id = id;
  return d;
}

// The union type of this entry is resolved by the field at path select, which may reach into a
// sibling such as Base.Cmd.
kdr_entry_def selected(const char* name, const char* type, const char* select) {
  kdr_entry_def d = entry(name, type);
  d.select = select;
  return d;
}

}  // namespace

// These counts equal what this function adds: 27 metas, 46 macros, 5 groups and 104 entries.
// Adding any meta, entry, macro or group means raising them.
Image make_session_lib() {
  kdr_metalib_params p{};
  p.id = -1;
  p.param = 1;
  p.max_metas = 27;
  p.max_macros = 46;
  p.max_groups = 5;
  // The documented areas: 27 metas with 104 entries, 1025 bytes of texts.
  p.meta_area_size = 27 * KDR_META_HEAD_SIZE + 104 * KDR_ENTRY_SIZE;
  p.string_size = 1025;
  p.group_area_size = 468;
  p.version = 11;
  p.name = "tvxapi";
  // This is the same layout sum as make_empty, with 46 macro slots and 5 group slots.
  p.total_size = KDR_HEADER_SIZE + 52 * 27 + 72 * 46 + 8 * 5 + p.meta_area_size + p.string_size + p.group_area_size;
  Image img;
  img.words.resize(static_cast<size_t>(p.total_size + 3) / 4);
  EXPECT_EQ(KDR_OK, kdr_init_metalib(img.words.data(), &p));
  kdr_metalib* lib = img.lib();
  // Macros go in first, then the groups built from them, then the metas, whose counts and ids name
  // macros.
  for (const MacroDef& m : kMacros) EXPECT_EQ(KDR_OK, kdr_add_macro(lib, m.name, m.value, nullptr));
  group(lib, "TSEC_ENC", {"TSEC_ENC_NONE", "TSEC_ENC_TEA", "TSEC_ENC_VX", "TSEC_ENC_AES"});
  group(lib, "TSEC_AUTH", {"TSEC_AUTH_NONE", "TSEC_AUTH_VXV1", "TSEC_AUTH_VXV2", "TSEC_AUTH_VXUNIFIED"});
  group(lib, "TPDU_CMD",
        {"TPDU_CMD_NONE", "TPDU_CMD_CHGSKEY", "TPDU_CMD_QUEINFO", "TPDU_CMD_AUTH", "TPDU_CMD_IDENT",
         "TPDU_CMD_PLAIN", "TPDU_CMD_RELAY", "TPDU_CMD_STOP", "TPDU_CMD_SYN", "TPDU_CMD_SYNACK"});
  group(lib, "TPDU_RELAY_TYPE", {"TPDU_JUMP_SERVER_RELAY", "TPDU_NETWORK_FAILURE_RELAY", "TPDU_CLIENT_CRASH_RELAY"});
  group(lib, "TPDU_STOP_REASON", {"TPDU_STOP_HUBD_SHUTDOWN", "TPDU_STOP_SVR_CLOSE", "TPDU_STOP_SVR_KICKOFF",
                                  "TPDU_STOP_CLI_RELOGIN", "TPDU_STOP_CLI_LOGOUT"});

  // Each meta is added after every meta it names: TPDUExt follows its eight bodies, and TPDUHead,
  // TPDUFrame and TVXSigInfo follow their parts. Type id 0 goes to the metas whose entries carry
  // ids, and 1 to the rest.
  const char* v10 = "10";
  // TPDUBase is 9 bytes. Its Version entry is the version indicator, so data saying 10 leaves out
  // the version-11 EncHeadLen, which gives the plan test its 8-byte net head.
  add_meta(lib, "TPDUBase", 1,
           {entry("Magic", "tinyuint"), entry("Version", "tinyuint"), entry("Cmd", "tinyuint"),
            entry("HeadLen", "tinyuint"), with(entry("EncHeadLen", "tinyuint"), "11"), entry("BodyLen", "int")},
           v10, nullptr, "Version");
  add_meta(lib, "TPDUExtChgSkey", 1,
           {entry("Type", "short"), entry("Len", "short"),
            entry("EncryptSkey", "tinyint", "TPDU_MAX_ENCRYPTSKEY_LEN", "Len")},
           v10);
  add_meta(lib, "TPDUExtQueInfo", 1, {entry("Pos", "int"), entry("Max", "int")}, v10);
  add_meta(lib, "TVXGameSig", 1,
           {entry("GameKey", "char", "TVX_KEY_LEN"), entry("SvcBitmap", "char", "TVX_SVCBITMAP_LEN"),
            entry("SvcBitmapExt", "char", "TVX_SVCBITMAP_EXT_LEN"), entry("ValidateBitmap", "ulong"),
            entry("Uin", "long"), entry("Time", "ulong"), entry("UinFlag", "ulong")},
           v10);
  add_meta(lib, "TVXSigForS2", 1,
           {entry("Type", "tinyint"), entry("ValidateBitmap", "ulong"), entry("Uin", "long"), entry("Time", "ulong"),
            entry("CltIP", "ulong")},
           v10);
  add_meta(lib, "TVXAuthInfo", 1,
           {entry("Uin", "long"), entry("SignLen", "tinyuint"),
            entry("SignData", "tinyuint", "TVX_MAX_SIGN_LEN", "SignLen"), entry("Sign2Len", "tinyuint"),
            entry("Sign2Data", "tinyuint", "TVX_MAX_SIGN2_LEN", "Sign2Len")},
           v10);
  add_meta(lib, "TVXUnifiedEncrySig", 1,
           {entry("Random", "int"), entry("Version", "short"), entry("uin", "uint"), entry("Time", "int"),
            entry("SSOver", "int"), entry("AppID", "int"), entry("AppClientVer", "int"), entry("ClientIP", "int"),
            entry("SessionKey", "tinyuint", "TVX_KEY_LEN"), entry("UnifiedSig2Len", "short"),
            entry("UnifiedSig2", "tinyuint", "TVX_UNIFIED_MAX_ENCSIGN2_LEN", "UnifiedSig2Len"),
            entry("CustomInfoLen", "short"),
            entry("CustomInfoData", "tinyuint", "TVX_UNIFIED_CUSTOMINFO_LEN", "CustomInfoLen")},
           v10);
  add_meta(lib, "TVXUnifiedSig", 1,
           {entry("Version", "short"), entry("Time", "int"), entry("EncryptSignLen", "short"),
            entry("EncryptSignData", "tinyuint", "TVX_UNIFIED_MAX_ENCSIGN_LEN", "EncryptSignLen")},
           v10);
  add_meta(lib, "TVXUnifiedAuthInfo", 1,
           {entry("Uin", "long"), entry("Len", "tinyuint"),
            entry("SigInfo", "tinyuint", "TVX_UNIFIED_MAX_SIGN_LEN", "Len")},
           v10);
  // The AuthType value picks the member. A value of 1 gives AuthVXV1, which the print test's head
  // uses.
  add_meta(lib, "TPDUExtAuthData", 0,
           {member("AuthVXV1", "TVXAuthInfo", "TSEC_AUTH_VXV1"), member("AuthVXV2", "TVXAuthInfo", "TSEC_AUTH_VXV2"),
            member("AuthVXUnified", "TVXUnifiedAuthInfo", "TSEC_AUTH_VXUNIFIED")},
           v10);
  // EncMethod is version 11, yet TPDUBase's indicator does not limit it, as the print test checks.
  add_meta(lib, "TPDUExtAuthInfo", 1,
           {with(entry("EncMethod", "int"), "11", "TSEC_ENC"), with(entry("AuthType", "int"), nullptr, "TSEC_AUTH"),
            selected("AuthData", "TPDUExtAuthData", "AuthType")},
           v10);
  add_meta(lib, "TPDUExtIdent", 1,
           {entry("Len", "int"), entry("EncryptIdent", "tinyint", "TPDU_MAX_ENCRYPTIDENT_LEN", "Len")}, v10);
  add_meta(lib, "TPDUExtRelay", 1,
           {with(entry("EncMethod", "int"), "11", "TSEC_ENC"),
            with(entry("RelayType", "int"), nullptr, "TPDU_RELAY_TYPE"), entry("OldPos", "int"), entry("Len", "int"),
            entry("EncryptIdent", "tinyint", "64", "Len")},
           v10);
  add_meta(lib, "TPDUExtStop", 1, {with(entry("StopReason", "int"), nullptr, "TPDU_STOP_REASON")}, v10);
  add_meta(lib, "TPDUExtSyn", 1,
           {entry("Len", "tinyuint"), entry("EncryptSynInfo", "tinyint", "TPDU_MAX_ENCRYPTSYN_LEN", "Len")}, v10);
  add_meta(lib, "TPDUExtSynAck", 1,
           {entry("Len", "tinyuint"), entry("EncryptSynInfo", "tinyuint", "TPDU_MAX_ENCRYPTSYNACK_LEN", "Len")},
           v10);
  // The union is keyed by the TPDU_CMD values. A command with no member, such as 200 in the plan
  // test, packs no extension and leaves a 9-byte head.
  add_meta(lib, "TPDUExt", 0,
           {member("ChgSkey", "TPDUExtChgSkey", "TPDU_CMD_CHGSKEY"), member("QueInfo", "TPDUExtQueInfo", "TPDU_CMD_QUEINFO"),
            member("AuthInfo", "TPDUExtAuthInfo", "TPDU_CMD_AUTH"), member("Ident", "TPDUExtIdent", "TPDU_CMD_IDENT"),
            member("Relay", "TPDUExtRelay", "TPDU_CMD_RELAY"), member("Stop", "TPDUExtStop", "TPDU_CMD_STOP"),
            member("Syn", "TPDUExtSyn", "TPDU_CMD_SYN"), member("SynAck", "TPDUExtSynAck", "TPDU_CMD_SYNACK")},
           v10);
  // Ext follows Base.Cmd. The sizeinfo path puts the packed net length into Base.HeadLen, which
  // the plan test reads back at net byte 3.
  add_meta(lib, "TPDUHead", 1, {entry("Base", "TPDUBase"), selected("Ext", "TPDUExt", "Base.Cmd")}, v10,
           "Base.HeadLen");
  // Body's refer reaches two levels down to Head.Base.BodyLen. Body starts at host offset 278.
  add_meta(lib, "TPDUFrame", 1, {entry("Head", "TPDUHead"), entry("Body", "tinyint", "0", "Head.Base.BodyLen")}, v10);
  add_meta(lib, "TPDUSynInfo", 1, {entry("randstr", "char", "TVX_IDENT_LEN")}, v10);
  add_meta(lib, "TPDUIdentInfo", 1, {entry("Pos", "int"), entry("Ident", "char", "TVX_IDENT_LEN")}, v10);
  add_meta(lib, "TVXUserIdent", 1, {entry("Uin", "long"), entry("Pos", "int"), entry("Ident", "char", "TVX_IDENT_LEN")},
           v10);
  // This is the only meta whose base version is 11.
  add_meta(lib, "TPDUEncHead", 1, {entry("sequence", "uint")}, "11");
  add_meta(lib, "TVXBaseGameSig", 1,
           {entry("GameKey", "char", "16"), entry("SvcBitmap", "char", "12"), entry("SvcBitmapExt", "char", "8"),
            entry("ValidateBitmap", "ulong"), entry("UinFlag", "ulong")},
           v10);
  add_meta(lib, "TVXUserInfo", 1,
           {entry("Uin", "long"), entry("Face", "ushort"), entry("Age", "char"), entry("Gender", "char"),
            entry("NickLen", "char"), entry("Nick", "char", "TVX_MAX_NAME_LEN", "NickLen")},
           v10);
  // Pass is a string sized by a 16-byte macro, which makes TVXUserToken 20 host bytes.
  kdr_entry_def pass = entry("Pass", "string");
  pass.size = "TVX_MAX_PASSWD_LEN";
  add_meta(lib, "TVXUserToken", 1, {entry("Uin", "long"), pass}, v10);
  // TVXSigInfo uses the literal counts 128 and 64 where TVXAuthInfo uses macros of the same
  // values. The print test's offset sum walks this layout.
  add_meta(lib, "TVXSigInfo", 1,
           {entry("BaseGameSig", "TVXBaseGameSig"), entry("SignLen", "tinyuint"),
            entry("SignData", "tinyuint", "128", "SignLen"), entry("Sign2Len", "tinyuint"),
            entry("Sign2Data", "tinyuint", "64", "Sign2Len"), entry("UserInfo", "TVXUserInfo")},
           v10);
  return img;
}

}  // namespace kdr_test
