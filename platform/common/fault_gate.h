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

}  // namespace kp_common

#endif
