// fault_gate.h -- where each host's file layer asks the fault seam whether a change to the disk goes ahead.
#ifndef KORVO_PLATFORM_COMMON_FAULT_GATE_H
#define KORVO_PLATFORM_COMMON_FAULT_GATE_H

namespace kp_common {

enum class FaultChange {
  kWrite,   // bytes written, or a flush: fails under KP_FAULT_FAIL
  kRelease, // an end set, a delete or a move: goes on under KP_FAULT_FAIL
};

enum class FaultVerdict {
  kProceed,  // make the change
  kFail,     // fail it; the thread's last error is set
  kPretend,  // report success without making it
};

// Counts one change and says what becomes of it. Cheap when the seam is
// not armed.
FaultVerdict FaultGate(FaultChange change);

// The verdict as a file call's own early answer: -1 to go on, else the
// result to return (1 for a pretended success, 0 for a failure).
inline int GateEarlyResult(FaultChange change) {
  switch (FaultGate(change)) {
    case FaultVerdict::kProceed: return -1;
    case FaultVerdict::kPretend: return 1;
    default: return 0;
  }
}

}  // namespace kp_common

#endif
