// handle_allocator.cpp -- the handle allocator (261): handles counted up from 0, freed ones reused last-in first-out.
#include "handle_allocator.h"

#include <limits>
#include <new>

#include "vfs_error.h"
#include "vfs_obtain.h"

namespace korvo::vfs {
namespace {

constexpr const char* kVfsSource = "components/vfs/handlealloc";

IVfsErrorSink* Sink() { return GetVfsErrorSink(VfsUnit::kHandleAlloc); }

}  // namespace

// Starts with no handles issued and nothing freed, so the first AllocHandle returns 0.
CVfsHandleAllocator::CVfsHandleAllocator() { Reset(); }

void KORVO_CALL CVfsHandleAllocator::Reset() {
  auto guard = GuardCall("Reset");
  std::lock_guard<std::mutex> hold(lock_);
  next_ = 0;
  free_list_.clear();
  is_free_.clear();
}

void KORVO_CALL CVfsHandleAllocator::Destroy() { Release(0); }

// Reuses the most recently freed handle before counting on: after handing out 0, 1 and 2, then
// freeing 0 and then 1, the next calls return 1, then 0, then 3.
VfsHandle KORVO_CALL CVfsHandleAllocator::AllocHandle() {
  auto guard = GuardCall("AllocHandle");
  std::lock_guard<std::mutex> hold(lock_);
  if (!free_list_.empty()) {
    VfsHandle handle = free_list_.back();
    free_list_.pop_back();
    is_free_[static_cast<size_t>(handle)] = false;
    return handle;
  }
  // Counting on would wrap into the invalid handle.
  if (next_ == std::numeric_limits<VfsHandle>::max()) return kInvalidHandle;
  return next_++;
}

void KORVO_CALL CVfsHandleAllocator::FreeHandle(VfsHandle handle) {
  auto guard = GuardCall("FreeHandle");
  std::lock_guard<std::mutex> hold(lock_);
  // A handle not in use would later be handed out twice.
  bool in_use = handle >= 0 && handle < next_ &&
                !(static_cast<size_t>(handle) < is_free_.size() && is_free_[static_cast<size_t>(handle)]);
  VFS_FAIL_IF(!in_use, Sink(), kMsgParamError, );
  // Freeing the highest issued handle lowers the counter instead of listing it: with next_ at 3,
  // freeing 2 leaves next_ at 2 and trims is_free_ to two entries.
  if (handle == next_ - 1) {
    --next_;
    if (is_free_.size() > static_cast<size_t>(next_)) is_free_.resize(static_cast<size_t>(next_));
    return;
  }
  // is_free_ first grows to cover every issued handle, so the mark set below can index it.
  try {
    if (is_free_.size() < static_cast<size_t>(next_)) is_free_.resize(static_cast<size_t>(next_), false);
    free_list_.push_back(handle);
  } catch (const std::bad_alloc&) {
    VFS_ERROR(Sink(), kMsgMemoryNotEnough);  // the handle stays in use
    return;
  }
  // Set only after the push succeeded, so a handle whose push failed is never marked free.
  is_free_[static_cast<size_t>(handle)] = true;
}

IVfsHandleAllocator* CreateHandleAllocator(IVfsErrorSink* sink) {
  if (sink) SetVfsErrorSink(VfsUnit::kHandleAlloc, sink);
  IVfsHandleAllocator* allocator = ObtainVfs<IVfsHandleAllocator>();
  if (!allocator) VFS_ERROR(sink, kMsgHandleAllocCreate);
  return allocator;
}

KORVO_COMPONENT_UNIT(kVfsHandleAllocUnit, IVfsHandleAllocator::kComponentId, NewComponent<CVfsHandleAllocator>)

}  // namespace korvo::vfs
