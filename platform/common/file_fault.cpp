// file_fault.cpp -- the fault seam's state, armed by tests or by KORVO_FILE_FAULT at start.
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "fault_gate.h"
#include "korvo/platform/error.h"
#include "korvo/platform/file_fault.h"

namespace kp_common {
namespace {

// One process-wide seam; changes are counted under a lock so that the Nth
// is one change even when several threads write.
struct FaultSeam {
  // Read without the lock on every change so an unarmed seam costs one atomic load; Arm's release
  // store pairs with FaultGate's acquire load.
  std::atomic<bool> armed{false};
  std::mutex lock;
  int mode = KP_FAULT_OFF;
  uint32_t nth = 0;
  int code = 0;
  uint32_t count = 0;
  // Once set, every later change gets the fault's verdict too, not only the Nth; Arm clears it.
  bool struck = false;
};

FaultSeam& Seam() {
  static FaultSeam* seam = new FaultSeam;  // outlives exit-time closes
  return *seam;
}

void Arm(int mode, uint32_t nth, int code) {
  FaultSeam& seam = Seam();
  std::lock_guard<std::mutex> hold(seam.lock);
  // An nth of 0 disarms whatever mode is passed.
  seam.mode = nth == 0 ? KP_FAULT_OFF : mode;
  seam.nth = nth;
  seam.code = code ? code : KP_ERROR_DISK_FULL;
  seam.count = 0;
  seam.struck = false;
  seam.armed.store(seam.mode != KP_FAULT_OFF, std::memory_order_release);
}

// KORVO_FILE_FAULT="fail:N[:CODE]", "crash:N" or "exit:N".
struct ArmFromEnvironment {
  ArmFromEnvironment() {
    const char* text = getenv("KORVO_FILE_FAULT");
    if (!text || !*text) return;
    char kind[8] = {0};
    unsigned nth = 0;
    int code = 0;
    // At least kind and N must parse: "fail:3" leaves code 0, which Arm turns into
    // KP_ERROR_DISK_FULL; an unknown kind arms nothing.
    if (sscanf(text, "%7[a-z]:%u:%d", kind, &nth, &code) < 2) return;
    const int mode = strcmp(kind, "fail") == 0    ? KP_FAULT_FAIL
                     : strcmp(kind, "crash") == 0 ? KP_FAULT_CRASH
                     : strcmp(kind, "exit") == 0  ? KP_FAULT_EXIT
                                                  : KP_FAULT_OFF;
    Arm(mode, nth, code);
  }
} arm_from_environment;

}  // namespace

FaultVerdict FaultGate(FaultChange change) {
  FaultSeam& seam = Seam();
  if (!seam.armed.load(std::memory_order_acquire)) return FaultVerdict::kProceed;
  std::lock_guard<std::mutex> hold(seam.lock);
  // Rechecked under the lock, since Arm may have disarmed after the unlocked load.
  if (seam.mode == KP_FAULT_OFF) return FaultVerdict::kProceed;
  ++seam.count;
  // With nth 3, the first two changes proceed and the third and every later one strike.
  if (!seam.struck && seam.count < seam.nth) return FaultVerdict::kProceed;
  seam.struck = true;
  switch (seam.mode) {
    case KP_FAULT_EXIT:
      // _Exit runs no exit handlers and does not flush stdio, so buffers are flushed here first.
      fflush(nullptr);
      _Exit(KP_FAULT_EXIT_STATUS);
    case KP_FAULT_CRASH:
      return FaultVerdict::kPretend;
    default:
      // Release changes are still counted and can strike, yet go ahead in fail mode.
      if (change == FaultChange::kRelease) return FaultVerdict::kProceed;
      kp_set_last_error(seam.code);
      return FaultVerdict::kFail;
  }
}

}  // namespace kp_common

extern "C" {

void kp_fault_arm(int mode, uint32_t nth, int code) { kp_common::Arm(mode, nth, code); }

uint32_t kp_fault_changes(void) {
  kp_common::FaultSeam& seam = kp_common::Seam();
  std::lock_guard<std::mutex> hold(seam.lock);
  return seam.count;
}

int kp_fault_struck(void) {
  kp_common::FaultSeam& seam = kp_common::Seam();
  std::lock_guard<std::mutex> hold(seam.lock);
  return seam.struck ? 1 : 0;
}

}
