// zlib_filter.cpp -- the zlib filter (262): compress on save, uncompress on load, within the buffers' bounds.
#include "zlib_filter.h"

#include <zlib.h>
#if KORVO_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <cstdint>

#include "vfs_error.h"
#include "vfs_obtain.h"
#include "korvo/runtime/registry.h"

namespace korvo::vfs {
namespace {

constexpr const char* kVfsSource = "components/vfs/zlibfilter";

// A buffer's bytes as zlib sees them; false when the buffer states an
// impossible shape, which no call should then trust.
struct Span {
  uint8_t* data;
  int32_t size;
  int32_t capacity;
};

bool ReadSpan(IVfsBuffer* buffer, Span* span) {
  span->data = buffer->GetData();
  span->size = buffer->GetSize();
  span->capacity = buffer->GetCapacity();
  return span->data && span->size >= 0 && span->size <= span->capacity;
}

// Whole-buffer decoding with libdeflate, about twice as fast as zlib's.
// The bytes produced, or 0 for anything it does not take cleanly (nothing
// produced included): zlib then decides, so results and refusals stay
// zlib's.
int32_t FastUncompress(const Span& source, const Span& target) {
#if KORVO_HAVE_LIBDEFLATE
  if (source.size == 0 || target.capacity == 0) return 0;
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (!decompressor) return 0;
  size_t produced = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress(decompressor, source.data, static_cast<size_t>(source.size), target.data,
                                 static_cast<size_t>(target.capacity), &produced);
  libdeflate_free_decompressor(decompressor);
  return result == LIBDEFLATE_SUCCESS && produced <= static_cast<size_t>(target.capacity)
             ? static_cast<int32_t>(produced)
             : 0;
#else
  (void)source;
  (void)target;
  return 0;
#endif
}

}  // namespace

void KORVO_CALL CVfsZlibFilter::Destroy() { Release(0); }

int32_t KORVO_CALL CVfsZlibFilter::GetSaveBound(IVfsBuffer* in) {
  auto guard = GuardCall("GetSaveBound");
  if (!in) return 0;
  int32_t size = in->GetSize();
  if (size < 0) return 0;
  // The linked zlib's own bound: newer versions than the one the format
  // was first written with need a few bytes more in the worst case.
  uint64_t bound = compressBound(static_cast<uLong>(size));
  return bound > INT32_MAX ? 0 : static_cast<int32_t>(bound);
}

int32_t KORVO_CALL CVfsZlibFilter::PreSave(IVfsBuffer* in, IVfsBuffer* out) {
  auto guard = GuardCall("PreSave");
  // Compressing a buffer into itself would read what it has overwritten.
  VFS_FAIL_IF(!in || !out || in == out, sink_, kMsgParamError, 0);
  Span source, target;
  VFS_FAIL_IF(!ReadSpan(in, &source) || !ReadSpan(out, &target), sink_, kMsgPreSave, 0);
  uLongf produced = static_cast<uLongf>(target.capacity);
  int result = compress(target.data, &produced, source.data, static_cast<uLong>(source.size));
  VFS_FAIL_IF(result != Z_OK || produced > static_cast<uLongf>(target.capacity), sink_, kMsgPreSave, 0);
  out->SetSize(static_cast<int32_t>(produced));
  return static_cast<int32_t>(produced);
}

int32_t KORVO_CALL CVfsZlibFilter::PostLoad(IVfsBuffer* in, IVfsBuffer* out) {
  auto guard = GuardCall("PostLoad");
  VFS_FAIL_IF(!in || !out || in == out, sink_, kMsgParamError, 0);
  Span source, target;
  VFS_FAIL_IF(!ReadSpan(in, &source) || !ReadSpan(out, &target), sink_, kMsgPostLoad, 0);
  if (const int32_t produced = FastUncompress(source, target)) {
    out->SetSize(produced);
    return produced;
  }
  // zlib writes at most capacity bytes and reads at most size bytes; a
  // stream that wants more room, ends early or fails its check is refused.
  uLongf produced = static_cast<uLongf>(target.capacity);
  int result = uncompress(target.data, &produced, source.data, static_cast<uLong>(source.size));
  VFS_FAIL_IF(result != Z_OK || produced > static_cast<uLongf>(target.capacity), sink_, kMsgPostLoad, 0);
  out->SetSize(static_cast<int32_t>(produced));
  return static_cast<int32_t>(produced);
}

bool ZlibCanDecodeTo(uint32_t decoded, uint32_t stored) {
  return static_cast<uint64_t>(decoded) <= static_cast<uint64_t>(stored) * 1032u + 64u;
}

IRWFilter* CreateZlibFilter(IVfsErrorSink* sink) {
  IComponent* made = CreateOwnComponent(IRWFilter::kComponentIdZlib);
  if (!made) return nullptr;
  auto* filter = static_cast<CVfsZlibFilter*>(static_cast<IRWFilter*>(made));
  filter->SetErrorSink(sink);
  return filter;
}

KORVO_COMPONENT_UNIT(kVfsZlibFilterUnit, IRWFilter::kComponentIdZlib, NewComponent<CVfsZlibFilter>)

}  // namespace korvo::vfs
