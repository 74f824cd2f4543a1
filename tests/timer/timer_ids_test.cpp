// timer_ids_test.cpp -- the first timer of each class after loading gets ID 1
// (a program of its own: the ID counters are library-wide).
#include "interval.h"
#include "timeout.h"
#include "korvo_test/runtime_fixture.h"

namespace korvo_test {
namespace {

struct NoSink : korvo::IIntervalEvent, korvo::ITimeoutEvent {
  void KORVO_CALL IntervalEventReserved() override {}
  void KORVO_CALL TimeoutEventReserved() override {}
  void KORVO_CALL OnInterval(uintptr_t) override {}
  void KORVO_CALL OnTimeout(uintptr_t) override {}
};

TEST_F(RuntimeTest, FirstTimersGetIdOnePerClass) {
  auto* interval = static_cast<korvo::CInterval*>(static_cast<korvo::IInterval*>(Create(50)));
  auto* other = static_cast<korvo::CInterval*>(static_cast<korvo::IInterval*>(Create(50)));
  auto* timeout = static_cast<korvo::CTimeout*>(static_cast<korvo::ITimeout*>(Create(51)));
  NoSink sink;
  interval->SetInterval(1000, &sink, 0, 0, nullptr);
  timeout->SetTimeout(1000, &sink, 0, nullptr);
  other->SetInterval(1000, &sink, 0, 0, nullptr);
  EXPECT_EQ(interval->timer_id(), 1u);
  EXPECT_EQ(timeout->timer_id(), 1u);
  EXPECT_EQ(other->timer_id(), 2u);
  interval->Release(0);
  other->Release(0);
  timeout->Release(0);
}

}  // namespace
}  // namespace korvo_test
