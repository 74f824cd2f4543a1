// zlib_filter.h -- CVfsZlibFilter (component 262) and the creation function the pack file system uses.
#ifndef KORVO_COMPONENTS_VFS_ZLIB_FILTER_H
#define KORVO_COMPONENTS_VFS_ZLIB_FILTER_H

#ifndef KORVO_INTERNAL_KORVO_VFS
#error "internal header of korvo_vfs: include its public headers instead"
#endif

#include <cstdint>

#include "korvo/vfs/error_sink.h"
#include "korvo/vfs/filter.h"
#include "korvo/runtime/component_base.h"

namespace korvo::vfs {

// Saves a file as the single-call zlib compression of its whole content
// at the default level (a zlib stream, nothing added) and loads it back.
// Holds nothing but its error sink; it reads and writes only the buffers
// it is given, within their sizes and capacities, whatever the input holds.
class CVfsZlibFilter final : public TComponentBase<CVfsZlibFilter, IRWFilter, IRWFilter::kComponentIdZlib> {
 public:
  CVfsZlibFilter() = default;

  void KORVO_CALL Destroy() override;
  int32_t KORVO_CALL GetSaveBound(IVfsBuffer* in) override;
  int32_t KORVO_CALL PreSave(IVfsBuffer* in, IVfsBuffer* out) override;
  int32_t KORVO_CALL PostLoad(IVfsBuffer* in, IVfsBuffer* out) override;
  void KORVO_CALL ComponentFinalize() override {}

  // Where this object's messages go; none when null (the registry route).
  void SetErrorSink(IVfsErrorSink* sink) { sink_ = sink; }

 private:
  IVfsErrorSink* sink_ = nullptr;
};

// Whether a zlib stream of stored bytes can decode to decoded bytes at
// all: deflate expands at most about 1032 times (a little more for the tiny
// streams of short files), so a larger recorded size is damage, refused
// before the allocation it would ask for. Other filters have ratios of
// their own and are not held to this.
bool ZlibCanDecodeTo(uint32_t decoded, uint32_t stored);

// A zlib filter reporting to sink, owned by the caller (Destroy). Made by
// this library's own creator, not through the factory, so that it can be
// handed the sink; it is recorded among the library's live components like
// any other. Null when it cannot be made.
IRWFilter* CreateZlibFilter(IVfsErrorSink* sink);

}  // namespace korvo::vfs

#endif
