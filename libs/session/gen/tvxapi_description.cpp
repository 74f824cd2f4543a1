// The builder-form description of the built-in metalib "tvxapi": TPDU heads, extensions and signatures.
#include "korvo/session_gen/tvxapi_description.h"

#include "korvo/kdr/builder.h"
#include "korvo/kdr/metalib.h"

namespace korvo_session_gen {
namespace {

// One macro for kdr_add_macro: its name, integer value and an optional description, null where the
// table gives none. Values repeat across families (TSEC_ENC_NONE, TSEC_AUTH_NONE and TPDU_CMD_NONE
// are all 0), so groups and union ids refer to macros by name, not by value.
struct MacroDef {
  const char* name;
  int32_t value;
  // Each non-null description takes room in the string buffer, which build_tvxapi_image requires
  // to end exactly full, so editing one means changing string_size there as well.
  const char* desc;
};

// In stored order: a macro's index is its position here.
constexpr MacroDef kMacros[] = {
    {"TSEC_ENC_NONE", 0, nullptr},
    {"TSEC_ENC_TEA", 1, nullptr},
    {"TSEC_ENC_VX", 2, nullptr},
    {"TSEC_ENC_AES", 3, nullptr},
    {"TSEC_AUTH_NONE", 0, nullptr},
    {"TSEC_AUTH_VXV1", 1, "0x82 signature"},
    {"TSEC_AUTH_VXV2", 2, "0x82 signature"},
    {"TSEC_AUTH_VXUNIFIED", 3, "0xDE signature"},
    {"TVX_KEY_LEN", 16, nullptr},
    {"TVX_MAX_NAME_LEN", 32, nullptr},
    {"TVX_MAX_IDENT_LEN", 16, nullptr},
    {"TVX_MAX_SIGN_LEN", 128, nullptr},
    {"TVX_MAX_SIGN2_LEN", 64, nullptr},
    {"TVX_IDENT_LEN", 16, nullptr},
    {"TVX_MAX_USERIDENT_LEN", 64, nullptr},
    {"TVX_MAX_PASSWD_LEN", 16, nullptr},
    {"TVX_SVCBITMAP_LEN", 12, nullptr},
    {"TVX_SVCBITMAP_EXT_LEN", 8, nullptr},
    {"TVX_UNIFIED_MAX_SIGN_LEN", 256, nullptr},
    {"TVX_UNIFIED_MAX_ENCSIGN_LEN", 128, nullptr},
    {"TVX_UNIFIED_MAX_ENCSIGN2_LEN", 32, nullptr},
    {"TVX_UNIFIED_CUSTOMINFO_LEN", 32, nullptr},
    {"TPDU_MAX_ENCRYPTSKEY_LEN", 128, nullptr},
    {"TPDU_MAX_ENCRYPTIDENT_LEN", 64, nullptr},
    {"TPDU_MAX_ENCRYPTSYN_LEN", 128, nullptr},
    {"TPDU_MAX_ENCRYPTSYNACK_LEN", 128, nullptr},
    {"TPDU_MAGIC", 85, "first byte of every head, the letter U"},
    {"TPDU_VERSION", 11, "protocol version"},
    {"TPDU_CMD_NONE", 0, "ordinary packet"},
    {"TPDU_CMD_CHGSKEY", 1, "key change, downlink"},
    {"TPDU_CMD_QUEINFO", 2, "queue information, downlink"},
    {"TPDU_CMD_AUTH", 3, "signature request, uplink"},
    {"TPDU_CMD_IDENT", 4, "connection established, downlink"},
    {"TPDU_CMD_PLAIN", 5, "unenciphered packet, downlink"},
    {"TPDU_CMD_RELAY", 6, "reconnect request, uplink"},
    {"TPDU_CMD_STOP", 7, "unused"},
    {"TPDU_CMD_SYN", 8, "handshake information, downlink"},
    {"TPDU_CMD_SYNACK", 9, "handshake answer, uplink"},
    {"TPDU_JUMP_SERVER_RELAY", 1, "jump to another server"},
    {"TPDU_NETWORK_FAILURE_RELAY", 2, "reconnect after a broken line"},
    {"TPDU_CLIENT_CRASH_RELAY", 3, "reserved"},
    {"TPDU_STOP_HUBD_SHUTDOWN", 6, nullptr},
    {"TPDU_STOP_SVR_CLOSE", 11, nullptr},
    {"TPDU_STOP_SVR_KICKOFF", 12, nullptr},
    {"TPDU_STOP_CLI_RELOGIN", 13, nullptr},
    {"TPDU_STOP_CLI_LOGOUT", 14, nullptr},
};

// One macro group: its name, description and the names of its member macros, each of which must
// already be added when kdr_add_macrosgroup runs.
struct GroupDef {
  const char* name;
  const char* desc;
  // The member count sizes the group area: 8 bytes per member on top of the group's head.
  std::vector<const char*> members;
};

// Five groups with 4, 4, 10, 3 and 5 members, 26 in all, so 208 bytes of member slots in the group
// area besides the five heads. Entries join a group through in_group, by the group's name.
const GroupDef kGroups[] = {
    {"TSEC_ENC", "cipher of the session", {"TSEC_ENC_NONE", "TSEC_ENC_TEA", "TSEC_ENC_VX", "TSEC_ENC_AES"}},
    {"TSEC_AUTH", "signature type", {"TSEC_AUTH_NONE", "TSEC_AUTH_VXV1", "TSEC_AUTH_VXV2", "TSEC_AUTH_VXUNIFIED"}},
    {"TPDU_CMD",
     "packet type",
     {"TPDU_CMD_NONE", "TPDU_CMD_CHGSKEY", "TPDU_CMD_QUEINFO", "TPDU_CMD_AUTH", "TPDU_CMD_IDENT", "TPDU_CMD_PLAIN",
      "TPDU_CMD_RELAY", "TPDU_CMD_STOP", "TPDU_CMD_SYN", "TPDU_CMD_SYNACK"}},
    {"TPDU_RELAY_TYPE",
     "reconnect type",
     {"TPDU_JUMP_SERVER_RELAY", "TPDU_NETWORK_FAILURE_RELAY", "TPDU_CLIENT_CRASH_RELAY"}},
    {"TPDU_STOP_REASON",
     "reserved",
     {"TPDU_STOP_HUBD_SHUTDOWN", "TPDU_STOP_SVR_CLOSE", "TPDU_STOP_SVR_KICKOFF", "TPDU_STOP_CLI_RELOGIN",
      "TPDU_STOP_CLI_LOGOUT"}},
};

// ---- entry shorthands ----

kdr_entry_def field(const char* name, const char* type) {
  // Value-initialized, so every attribute not set here (count, refer, version, id, select and the
  // rest) stays null or zero for kdr_add_meta.
  kdr_entry_def d{};
  d.name = name;
  d.type = type;
  return d;
}

// An array of at most `count` elements; with `refer`, packed with as many as that field holds.
kdr_entry_def array(const char* name, const char* type, const char* count, const char* refer = nullptr) {
  // count and refer are text: count is a macro name or a literal such as "64", and refer names an
  // earlier field of the same meta, or a dotted path into one as in "Head.Base.BodyLen".
  kdr_entry_def d = field(name, type);
  d.count = count;
  d.refer = refer;
  return d;
}

// A string entry with the host bytes reserved for it, its NUL included.
kdr_entry_def with_size(kdr_entry_def d, const char* size) {
  // Takes the entry by value and returns the changed copy, like the other modifiers, so they nest
  // around field or array: in_group(since11(field(...)), ...).
  d.size = size;
  return d;
}

// Tags the entry with version "11" inside metas declared at "10"; EncHeadLen and the two EncMethod
// fields are the only entries so tagged.
kdr_entry_def since11(kdr_entry_def d) {
  d.version = "11";
  return d;
}

// group is a name from kGroups, e.g. "TSEC_AUTH" for AuthType, tying the field's values to that
// group's macros.
kdr_entry_def in_group(kdr_entry_def d, const char* group) {
  d.macrosgroup = group;
  return d;
}

// A union member whose id is a macro name: it is the member for that macro's value of the
// selecting field, so AuthType 3 (TSEC_AUTH_VXUNIFIED) picks AuthVXUnified and Cmd 4
// (TPDU_CMD_IDENT) picks Ident.
kdr_entry_def member(const char* name, const char* type, const char* id) {
  kdr_entry_def d = field(name, type);
  d.id = id;
  return d;
}

// select names the field whose value chooses the union member; it may be a sibling ("AuthType") or
// a dotted path into an earlier sibling struct ("Base.Cmd").
kdr_entry_def selected_by(kdr_entry_def d, const char* select) {
  d.select = select;
  return d;
}

// One meta as later copied into a kdr_meta_def; type_id is kStruct or kUnion, and the entries
// vector must outlive the kdr_add_meta call, which the static table in metas() provides.
struct MetaDef {
  const char* name;
  int32_t type_id;
  const char* version;
  const char* desc;
  std::vector<kdr_entry_def> entries;
  // Optional dotted field paths, null unless given: only TPDUHead sets sizeinfo ("Base.HeadLen")
  // and only TPDUBase sets versionindicator ("Version").
  const char* sizeinfo = nullptr;
  const char* versionindicator = nullptr;
};

constexpr int32_t kStruct = KDR_TYPE_STRUCT;
constexpr int32_t kUnion = KDR_TYPE_UNION;

// In stored order: every meta follows the metas it uses.
const std::vector<MetaDef>& metas() {
  // A function-local static, built once on first use and kept for the process, since
  // build_tvxapi_image walks it three times: to count entries, to count metas and to add them.
  // Keep the order when adding one: TPDUExtAuthData comes after TVXAuthInfo and
  // TVXUnifiedAuthInfo, TPDUHead after TPDUBase and TPDUExt.
  static const std::vector<MetaDef> defs = {
      {"TPDUBase",
       kStruct,
       "10",
       "fixed start of every head",
       {field("Magic", "tinyuint"), field("Version", "tinyuint"), field("Cmd", "tinyuint"),
        field("HeadLen", "tinyuint"), since11(field("EncHeadLen", "tinyuint")), field("BodyLen", "int")},
       nullptr,
       "Version"},
      {"TPDUExtChgSkey",
       kStruct,
       "10",
       "key change",
       {field("Type", "short"), field("Len", "short"),
        array("EncryptSkey", "tinyint", "TPDU_MAX_ENCRYPTSKEY_LEN", "Len")}},
      {"TPDUExtQueInfo", kStruct, "10", "queue information", {field("Pos", "int"), field("Max", "int")}},
      {"TVXGameSig",
       kStruct,
       "10",
       "first part of the 0x82 signature",
       {array("GameKey", "char", "TVX_KEY_LEN"), array("SvcBitmap", "char", "TVX_SVCBITMAP_LEN"),
        array("SvcBitmapExt", "char", "TVX_SVCBITMAP_EXT_LEN"), field("ValidateBitmap", "ulong"), field("Uin", "long"),
        field("Time", "ulong"), field("UinFlag", "ulong")}},
      {"TVXSigForS2",
       kStruct,
       "10",
       "second part of the 0x82 signature",
       {field("Type", "tinyint"), field("ValidateBitmap", "ulong"), field("Uin", "long"), field("Time", "ulong"),
        field("CltIP", "ulong")}},
      {"TVXAuthInfo",
       kStruct,
       "10",
       "0x82 signature",
       {field("Uin", "long"), field("SignLen", "tinyuint"),
        array("SignData", "tinyuint", "TVX_MAX_SIGN_LEN", "SignLen"), field("Sign2Len", "tinyuint"),
        array("Sign2Data", "tinyuint", "TVX_MAX_SIGN2_LEN", "Sign2Len")}},
      {"TVXUnifiedEncrySig",
       kStruct,
       "10",
       "enciphered part of the 0xDE signature",
       {field("Random", "int"), field("Version", "short"), field("uin", "uint"), field("Time", "int"),
        field("SSOver", "int"), field("AppID", "int"), field("AppClientVer", "int"), field("ClientIP", "int"),
        array("SessionKey", "tinyuint", "TVX_KEY_LEN"), field("UnifiedSig2Len", "short"),
        array("UnifiedSig2", "tinyuint", "TVX_UNIFIED_MAX_ENCSIGN2_LEN", "UnifiedSig2Len"),
        field("CustomInfoLen", "short"),
        array("CustomInfoData", "tinyuint", "TVX_UNIFIED_CUSTOMINFO_LEN", "CustomInfoLen")}},
      {"TVXUnifiedSig",
       kStruct,
       "10",
       "0xDE signature",
       {field("Version", "short"), field("Time", "int"), field("EncryptSignLen", "short"),
        array("EncryptSignData", "tinyuint", "TVX_UNIFIED_MAX_ENCSIGN_LEN", "EncryptSignLen")}},
      {"TVXUnifiedAuthInfo",
       kStruct,
       "10",
       "0xDE signature block",
       {field("Uin", "long"), field("Len", "tinyuint"),
        array("SigInfo", "tinyuint", "TVX_UNIFIED_MAX_SIGN_LEN", "Len")}},
      {"TPDUExtAuthData",
       kUnion,
       "10",
       "signature by AuthType",
       {member("AuthVXV1", "TVXAuthInfo", "TSEC_AUTH_VXV1"), member("AuthVXV2", "TVXAuthInfo", "TSEC_AUTH_VXV2"),
        member("AuthVXUnified", "TVXUnifiedAuthInfo", "TSEC_AUTH_VXUNIFIED")}},
      {"TPDUExtAuthInfo",
       kStruct,
       "10",
       "signature request",
       {in_group(since11(field("EncMethod", "int")), "TSEC_ENC"), in_group(field("AuthType", "int"), "TSEC_AUTH"),
        selected_by(field("AuthData", "TPDUExtAuthData"), "AuthType")}},
      {"TPDUExtIdent",
       kStruct,
       "10",
       "connection established",
       {field("Len", "int"), array("EncryptIdent", "tinyint", "TPDU_MAX_ENCRYPTIDENT_LEN", "Len")}},
      {"TPDUExtRelay",
       kStruct,
       "10",
       "reconnect request",
       {in_group(since11(field("EncMethod", "int")), "TSEC_ENC"),
        in_group(field("RelayType", "int"), "TPDU_RELAY_TYPE"), field("OldPos", "int"), field("Len", "int"),
        array("EncryptIdent", "tinyint", "64", "Len")}},
      {"TPDUExtStop", kStruct, "10", "reserved", {in_group(field("StopReason", "int"), "TPDU_STOP_REASON")}},
      {"TPDUExtSyn",
       kStruct,
       "10",
       "handshake information",
       {field("Len", "tinyuint"), array("EncryptSynInfo", "tinyint", "TPDU_MAX_ENCRYPTSYN_LEN", "Len")}},
      {"TPDUExtSynAck",
       kStruct,
       "10",
       "handshake answer",
       {field("Len", "tinyuint"), array("EncryptSynInfo", "tinyuint", "TPDU_MAX_ENCRYPTSYNACK_LEN", "Len")}},
      {"TPDUExt",
       kUnion,
       "10",
       "head extension by Cmd",
       {member("ChgSkey", "TPDUExtChgSkey", "TPDU_CMD_CHGSKEY"),
        member("QueInfo", "TPDUExtQueInfo", "TPDU_CMD_QUEINFO"), member("AuthInfo", "TPDUExtAuthInfo", "TPDU_CMD_AUTH"),
        member("Ident", "TPDUExtIdent", "TPDU_CMD_IDENT"), member("Relay", "TPDUExtRelay", "TPDU_CMD_RELAY"),
        member("Stop", "TPDUExtStop", "TPDU_CMD_STOP"), member("Syn", "TPDUExtSyn", "TPDU_CMD_SYN"),
        member("SynAck", "TPDUExtSynAck", "TPDU_CMD_SYNACK")}},
      {"TPDUHead",
       kStruct,
       "10",
       "packet head",
       {field("Base", "TPDUBase"), selected_by(field("Ext", "TPDUExt"), "Base.Cmd")},
       "Base.HeadLen"},
      {"TPDUFrame",
       kStruct,
       "10",
       "a whole packet",
       {field("Head", "TPDUHead"), array("Body", "tinyint", "0", "Head.Base.BodyLen")}},
      {"TPDUSynInfo", kStruct, "10", "handshake plaintext", {array("randstr", "char", "TVX_IDENT_LEN")}},
      {"TPDUIdentInfo",
       kStruct,
       "10",
       "identity plaintext",
       {field("Pos", "int"), array("Ident", "char", "TVX_IDENT_LEN")}},
      {"TVXUserIdent",
       kStruct,
       "10",
       "reconnect verification",
       {field("Uin", "long"), field("Pos", "int"), array("Ident", "char", "TVX_IDENT_LEN")}},
      {"TPDUEncHead", kStruct, "11", "additional head of an uplink body", {field("sequence", "uint")}},
      {"TVXBaseGameSig",
       kStruct,
       "10",
       "no longer used",
       {array("GameKey", "char", "16"), array("SvcBitmap", "char", "12"), array("SvcBitmapExt", "char", "8"),
        field("ValidateBitmap", "ulong"), field("UinFlag", "ulong")}},
      {"TVXUserInfo",
       kStruct,
       "10",
       "no longer used",
       {field("Uin", "long"), field("Face", "ushort"), field("Age", "char"), field("Gender", "char"),
        field("NickLen", "char"), array("Nick", "char", "TVX_MAX_NAME_LEN", "NickLen")}},
      {"TVXUserToken",
       kStruct,
       "10",
       "no longer used",
       {field("Uin", "long"), with_size(field("Pass", "string"), "TVX_MAX_PASSWD_LEN")}},
      {"TVXSigInfo",
       kStruct,
       "10",
       "no longer used",
       {field("BaseGameSig", "TVXBaseGameSig"), field("SignLen", "tinyuint"),
        array("SignData", "tinyuint", "128", "SignLen"), field("Sign2Len", "tinyuint"),
        array("Sign2Data", "tinyuint", "64", "Sign2Len"), field("UserInfo", "TVXUserInfo")}},
  };
  return defs;
}

}  // namespace

// Sizes every area from the tables above, checks the total against kTvxapiImageSize, then fills
// the image in the order the references need: macros, then groups naming macros, then metas naming
// groups, macros and earlier metas.
int build_tvxapi_image(std::vector<uint32_t>* out) {
  // A null out is refused before anything is computed or written.
  if (!out) return KDR_ERR_BAD_ARG;
  int32_t entries = 0;
  // Entries of all metas together, each taking KDR_ENTRY_SIZE in the meta area.
  for (const MetaDef& m : metas()) entries += static_cast<int32_t>(m.entries.size());
  kdr_metalib_params p{};
  p.id = -1;
  p.param = 1;
  p.max_metas = static_cast<int32_t>(metas().size());
  // Element count of the fixed array: 46 macros.
  p.max_macros = static_cast<int32_t>(sizeof kMacros / sizeof kMacros[0]);
  p.max_groups = static_cast<int32_t>(sizeof kGroups / sizeof kGroups[0]);
  // Exactly one head per meta plus one slot per entry, with no slack; the fill check at the end
  // depends on it.
  p.meta_area_size = p.max_metas * KDR_META_HEAD_SIZE + entries * KDR_ENTRY_SIZE;
  // The descriptions of macros, groups and metas fill the string buffer
  // exactly; entries carry none.
  p.string_size = 1025;
  // Accumulated per group: five heads plus 26 members times 8 bytes.
  p.group_area_size = 0;
  for (const GroupDef& g : kGroups)
    p.group_area_size += KDR_GROUP_HEAD_SIZE + 8 * static_cast<int32_t>(g.members.size());
  // The image version, the same 11 as the TPDU_VERSION macro and the since11 entries.
  p.version = 11;
  p.name = "tvxapi";
  // Computed by the library from all the parameters; any change to the tables moves it, and
  // kTvxapiImageSize must then follow or the next line fails with out still untouched.
  p.total_size = kdr_metalib_size_needed(&p);
  if (p.total_size != kTvxapiImageSize) return KDR_ERR_BAD_LIB_PARAMS;
  // Zero-filled whole words, rounded up: 31457 bytes take (31457 + 3) / 4 = 7865 words, 31460
  // bytes, the last three past the image.
  out->assign(static_cast<size_t>(p.total_size + 3) / 4, 0);
  // On failure out keeps the zeroed words and the error is returned as is.
  if (const int rc = kdr_init_metalib(out->data(), &p); rc != KDR_OK) return rc;
  // lib points into out's storage, so out must not be resized from here on.
  auto* lib = reinterpret_cast<kdr_metalib*>(out->data());

  // Macros go in first, in table order, because groups and union ids name them.
  for (const MacroDef& m : kMacros) {
    if (const int rc = kdr_add_macro(lib, m.name, m.value, m.desc); rc != KDR_OK) return rc;
  }
  for (const GroupDef& g : kGroups) {
    const int rc = kdr_add_macrosgroup(lib, g.name, g.desc, g.members.data(), static_cast<int32_t>(g.members.size()));
    if (rc != KDR_OK) return rc;
  }
  // d.entries borrows the static vector's storage for the duration of the call.
  for (const MetaDef& m : metas()) {
    kdr_meta_def d{};
    d.name = m.name;
    d.type_id = m.type_id;
    d.version = m.version;
    d.sizeinfo = m.sizeinfo;
    d.versionindicator = m.versionindicator;
    d.desc = m.desc;
    d.entries = m.entries.data();
    d.entry_count = static_cast<int32_t>(m.entries.size());
    if (const int rc = kdr_add_meta(lib, &d); rc != KDR_OK) return rc;
  }
  // Every area is sized for exactly this content.
  if (lib->meta_free_ptr != lib->str_ptr || lib->str_free_bytes != 0) return KDR_ERR_BAD_LIB_PARAMS;
  // The finished image is checked over its recorded size, and that check's code is the function's
  // result.
  return kdr_verify_metalib_image(lib, static_cast<size_t>(lib->size));
}

}  // namespace korvo_session_gen
