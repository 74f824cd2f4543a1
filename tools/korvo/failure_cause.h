// failure_cause.h -- what korvo says went wrong: the cause a failing call left
// as the thread's last error, or what korvo sees of a native path itself.
#ifndef KORVO_TOOLS_FAILURE_CAUSE_H
#define KORVO_TOOLS_FAILURE_CAUSE_H

#include <string>

namespace korvo_tool {

// Clears the thread's last error before a call, so that a failure that
// sets none is not blamed on something earlier.
void ClearLastError();

// The thread's last error: read it right after the failing call, as any
// call in between may change it.
int LastError();

// The cause an error code names ("disk full", "in use", ...), or fallback
// for 0 (no cause set). For a file taken as a pack, a bad format is "not
// a pack".
std::string CauseOf(int code, const std::string& fallback);
std::string PackCauseOf(int code, const std::string& fallback);

// The cause of an errno value, as stdio and std::filesystem report them.
std::string ErrnoCause(int err);

// What a native path is not, when it is not a file that can be read:
// "not found", "is a directory", "not a regular file"; empty for a
// regular file.
std::string NativeFileProblem(const std::string& path);

// Whether the file at path holds a whole pack head: korvo's own test for
// "not a pack" when a component refused a file without naming a cause.
bool HoldsPackHead(const std::string& path);

}  // namespace korvo_tool

#endif
