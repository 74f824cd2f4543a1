// Plans written out as C++: what the emitter takes, refuses and writes.
#include <gtest/gtest.h>

#include <string>

#include "kdr_test/test_metalib.h"
#include "kdr_test/test_plan.h"
#include "korvo/kdr/cxx/plan_emit.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/plan.h"

using kdr_test::add_meta;
using kdr_test::entry;
using kdr_test::Plan;

namespace {

// Fixture that gives each test a fresh session library image; meta() looks up a type by name in
// that image.
class PlanEmit : public ::testing::Test {
 protected:
  // Runs before every test, so a test that replaces img_ (as the refusal test does) leaves the
  // other tests unaffected.
  void SetUp() override { img_ = kdr_test::make_session_lib(); }
  const kdr_meta* meta(const char* name) { return kdr_get_meta_by_name(img_.lib(), name); }
  kdr_test::Image img_;
};

TEST_F(PlanEmit, BadArgumentsLeaveTheTextAlone) {
  Plan plan(meta("TPDUHead"), 11);
  // The same string is reused for all eight failing calls, so the single check at the end covers
  // every one of them.
  std::string out = "kept";
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_cxx::emit_plan(nullptr, "head", &out));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_cxx::emit_plan(plan.p, nullptr, &out));
  EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_cxx::emit_plan(plan.p, "head", nullptr));
  // An empty name, a leading digit, a hyphen, a space and a semicolon must each be rejected.
  for (const char* bad : {"", "1head", "head-codec", "head codec", "head;"}) {
    EXPECT_EQ(KDR_ERR_BAD_ARG, kdr_cxx::emit_plan(plan.p, bad, &out)) << bad;
  }
  EXPECT_EQ("kept", out);
}

// The head's plan: both functions, each falling back to the walk at the
// plan's version, and nothing else of the prefix.
TEST_F(PlanEmit, WritesBothDirectionsWithTheWalkBehind) {
  // Two versions are tried so that the fallback calls have to carry the plan's own version rather
  // than a fixed number.
  for (int32_t version : {10, 11}) {
    Plan plan(meta("TPDUHead"), version);
    std::string out = "// before\n";
    ASSERT_EQ(KDR_OK, kdr_cxx::emit_plan(plan.p, "my_head", &out));
    // Position 0 shows the emitter appends after the text already in out instead of replacing it.
    EXPECT_EQ(0u, out.find("// before\n"));
    const std::string v = std::to_string(version);
    EXPECT_NE(std::string::npos, out.find("int my_head_hton(kdr_buffer* net, kdr_buffer* host) {"));
    EXPECT_NE(std::string::npos, out.find("int my_head_ntoh(kdr_buffer* host, kdr_buffer* net) {"));
    EXPECT_NE(std::string::npos, out.find("return kdr_hton(my_head_meta(), net, host, " + v + ");"));
    EXPECT_NE(std::string::npos, out.find("return kdr_ntoh(my_head_meta(), host, net, " + v + ");"));
    EXPECT_NE(std::string::npos, out.find("switch (kdr_read_host_int(h + 2, 1))"));  // the command picks the extension
    std::string again;
    ASSERT_EQ(KDR_OK, kdr_cxx::emit_plan(plan.p, "my_head", &again));
    // Emitting again into an empty string must give exactly the text appended after the prefix.
    EXPECT_EQ(out.substr(std::string("// before\n").size()), again);  // the same plan, the same text
  }
}

// Steps the emitter does not write: the plan is refused as a whole.
TEST_F(PlanEmit, RefusesPlansWithStepsItDoesNotWrite) {
  // Replaces the session image with an empty one, so only the types added below exist.
  img_ = kdr_test::make_empty(8, 11);
  kdr_entry_def name = entry("Name", "string");
  name.size = "8";
  add_meta(img_.lib(), "Named", KDR_TYPE_STRUCT, {entry("A", "int"), name});
  add_meta(img_.lib(), "Cell", KDR_TYPE_STRUCT, {entry("A", "short"), entry("B", "int")});
  // C is an array of up to 4 Cell entries, with the count taken from N.
  add_meta(img_.lib(), "Cells", KDR_TYPE_STRUCT, {entry("N", "tinyuint"), entry("C", "Cell", "4", "N")});
  add_meta(img_.lib(), "Plain", KDR_TYPE_STRUCT, {entry("A", "short"), entry("B", "int"), entry("T", "char", "3")});
  // Each refused plan must return KDR_ERR_BAD_META_TYPE and leave out holding its old text.
  for (const char* refused : {"Named", "Cells"}) {
    Plan plan(meta(refused), KDR_VERSION_NEWEST);
    std::string out = "kept";
    EXPECT_EQ(KDR_ERR_BAD_META_TYPE, kdr_cxx::emit_plan(plan.p, "f", &out)) << refused;
    EXPECT_EQ("kept", out) << refused;
  }
  // Plain has only scalars and a fixed char array, and serves as the control that emission
  // succeeds.
  Plan plain(meta("Plain"), KDR_VERSION_NEWEST);
  std::string out;
  EXPECT_EQ(KDR_OK, kdr_cxx::emit_plan(plain.p, "f", &out));
}

}  // namespace
