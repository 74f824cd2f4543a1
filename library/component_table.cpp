// component_table.cpp -- the library's components in the order GetComponentIDs
// reports them. A component joins this table in its place once it works.
//
// Order  ID    class
//   1   1382  CPrlxProxy              (launcher proxy)
//   2   1121  CXmlDocument            (XML document)
//   3     50  CInterval               (repeating timer)
//   4     51  CTimeout                (one-shot timer)
//   5      3  CMemoryAllocator        (tracking allocator, singleton)
//   6   1420  CGameServerProtocalHandler
//   7   1427  CHubdAdapter
//   8   1425  CKdrProtocalHandler
//   9   1068  CIPCChannel
//  10    132  CThread
//  11      7  CBase64
//  12     65  CMD5Digest
//  13     64  CSymmetricCipher
//  14    256  CVfsBuffer
//  15    257  CVfsBufferCache
//  16    263  CVfsFileMapper
//  17    258  CVfsLocalFileSystem
//  18    260  CFileSystemManager      (singleton)
//  19    261  CVfsHandleAllocator
//  20    259  CVfsPackFileSystem
//  21    262  CVfsZlibFilter
#include <atomic>

#include "korvo/library/component_table.h"
#include "korvo/runtime/registry.h"

namespace korvo {

extern const ComponentUnit kIntervalUnit;
extern const ComponentUnit kTimeoutUnit;
extern const ComponentUnit kMemoryAllocatorUnit;
extern const ComponentUnit kThreadUnit;
extern const ComponentUnit kBase64Unit;
extern const ComponentUnit kMD5DigestUnit;
extern const ComponentUnit kSymmetricCipherUnit;
namespace vfs {
extern const ComponentUnit kVfsBufferUnit;
extern const ComponentUnit kVfsBufferCacheUnit;
extern const ComponentUnit kVfsFileMapperUnit;
extern const ComponentUnit kVfsLocalFileSystemUnit;
extern const ComponentUnit kVfsManagerUnit;
extern const ComponentUnit kVfsHandleAllocUnit;
extern const ComponentUnit kVfsPackFileSystemUnit;
extern const ComponentUnit kVfsZlibFilterUnit;
}  // namespace vfs

namespace {

const ComponentUnit* const kComponentTable[] = {
    &kIntervalUnit,
    &kTimeoutUnit,
    &kMemoryAllocatorUnit,
    &kThreadUnit,
    &kBase64Unit,
    &kMD5DigestUnit,
    &kSymmetricCipherUnit,
    &vfs::kVfsBufferUnit,
    &vfs::kVfsBufferCacheUnit,
    &vfs::kVfsFileMapperUnit,
    &vfs::kVfsLocalFileSystemUnit,
    &vfs::kVfsManagerUnit,
    &vfs::kVfsHandleAllocUnit,
    &vfs::kVfsPackFileSystemUnit,
    &vfs::kVfsZlibFilterUnit,
};

}  // namespace

void RegisterLibraryComponents() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  for (const ComponentUnit* unit : kComponentTable) RegisterComponentCreator(unit->component_id, unit->creator);
}

}  // namespace korvo
