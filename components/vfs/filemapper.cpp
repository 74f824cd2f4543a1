// filemapper.cpp -- the file mapper (263): lower-cased names to (owner, value), and the library-wide name listing.
#include "components/vfs/filemapper.h"

#include <cstring>
#include <new>

#include "components/vfs/vfs_error.h"
#include "components/vfs/vfs_obtain.h"
#include "runtime/ascii.h"

namespace korvo::vfs {
namespace {

constexpr const char* kVfsSource = "components/vfs/filemapper";

IVfsErrorSink* Sink() { return GetVfsErrorSink(VfsUnit::kFileMapper); }

// The lower-cased name, or false when it is longer than a mapper keeps
// (cutting it would let two names share an entry).
bool FoldName(const char* name, std::string* out) {
  size_t length = std::strlen(name);
  if (length > static_cast<size_t>(IVfsFileMapper::kMaxNameLength)) return false;
  out->assign(name, length);
  for (char& c : *out) c = AsciiLower(c);
  return true;
}

// The one listing position of the library: the last name handed out, so
// that it stays meaningful whatever is added or removed around it.
struct Listing {
  std::mutex lock;
  bool started = false;
  bool ended = false;
  std::string last;
};

Listing& TheListing() {
  static Listing listing;
  return listing;
}

}  // namespace

int32_t KORVO_CALL CVfsFileMapper::AddMapping(const char* name, VfsHandle owner, VfsValue value) {
  auto guard = GuardCall("AddMapping");
  std::string key;
  VFS_FAIL_IF(!name || owner == kInvalidHandle || !FoldName(name, &key), Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  try {
    names_[std::move(key)] = MappedFile{owner, value};
  } catch (const std::bad_alloc&) {
    VFS_ERROR(Sink(), kMsgMemoryNotEnough);
    return 0;
  }
  return 1;
}

VfsHandle KORVO_CALL CVfsFileMapper::FindMapping(const char* name, VfsValue* value) {
  auto guard = GuardCall("FindMapping");
  VFS_FAIL_IF(!name, Sink(), kMsgParamError, kInvalidHandle);
  std::string key;
  if (!FoldName(name, &key)) return kInvalidHandle;  // never registered
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = names_.find(key);
  if (it == names_.end()) return kInvalidHandle;
  if (value) *value = it->second.value;
  return it->second.owner;
}

void KORVO_CALL CVfsFileMapper::Clear() {
  auto guard = GuardCall("Clear");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  names_.clear();
}

void KORVO_CALL CVfsFileMapper::Destroy() {
  auto guard = GuardCall("Destroy");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Release(0);  // the object goes when the guard closes, after the lock
}

const char* KORVO_CALL CVfsFileMapper::NextMappedName() {
  auto guard = GuardCall("NextMappedName");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Listing& listing = TheListing();
  std::lock_guard<std::mutex> hold_listing(listing.lock);
  if (listing.ended) return nullptr;
  auto it = listing.started ? names_.upper_bound(listing.last) : names_.begin();
  listing.started = true;
  if (it == names_.end()) {
    listing.ended = true;
    return nullptr;
  }
  try {
    listing.last = it->first;
  } catch (const std::bad_alloc&) {
    return nullptr;  // the position stays where it was
  }
  return it->first.c_str();
}

void KORVO_CALL CVfsFileMapper::ComponentFinalize() { Clear(); }

IVfsFileMapper* CreateFileMapper(IVfsErrorSink* sink) {
  if (sink) SetVfsErrorSink(VfsUnit::kFileMapper, sink);
  IVfsFileMapper* mapper = ObtainVfs<IVfsFileMapper>();
  if (!mapper) VFS_ERROR(sink, kMsgFileMapperCreate);
  return mapper;
}

KORVO_COMPONENT_UNIT(kVfsFileMapperUnit, IVfsFileMapper::kComponentId, NewComponent<CVfsFileMapper>)

}  // namespace korvo::vfs
