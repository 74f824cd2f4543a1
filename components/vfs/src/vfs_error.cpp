// vfs_error.cpp -- the units' error sinks and the standard message line.
#include "vfs_error.h"

#include <atomic>

namespace korvo::vfs {
namespace {

std::atomic<IVfsErrorSink*> g_sinks[static_cast<int>(VfsUnit::kCount)];

}  // namespace

void SetVfsErrorSink(VfsUnit unit, IVfsErrorSink* sink) { g_sinks[static_cast<int>(unit)].store(sink); }

IVfsErrorSink* GetVfsErrorSink(VfsUnit unit) { return g_sinks[static_cast<int>(unit)].load(); }

void ReportVfsError(IVfsErrorSink* sink, const char* source, int line, const char* message) {
  if (sink) sink->Report(kVfsErrorFormat, source, line, message);
}

}  // namespace korvo::vfs
