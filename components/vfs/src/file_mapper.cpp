// file_mapper.cpp -- the file mapper (263): lower-cased names to (owner, value), and the library-wide name listing.
#include "file_mapper.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <string>

#include "vfs_error.h"
#include "vfs_obtain.h"
#include "korvo/base/ascii.h"

namespace korvo::vfs {
namespace {

constexpr const char* kVfsSource = "components/vfs/filemapper";
constexpr size_t kMaxName = static_cast<size_t>(IVfsFileMapper::kMaxNameLength);

IVfsErrorSink* Sink() { return GetVfsErrorSink(VfsUnit::kFileMapper); }

// A name lower-cased into a buffer of the longest name a mapper keeps.
struct FoldedName {
  char text[kMaxName + 1];
  size_t length = 0;
};

// False when name is longer than a mapper keeps (cutting it would let two
// names share an entry).
bool FoldName(const char* name, FoldedName* out) {
  size_t length = 0;
  for (; name[length]; ++length) {
    if (length == kMaxName) return false;
    out->text[length] = AsciiLower(name[length]);
  }
  out->text[length] = '\0';
  out->length = length;
  return true;
}

// FNV-1a over the folded bytes.
uint32_t HashName(const char* name, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<uint8_t>(name[i])) * 16777619u;
  return hash;
}

bool NameBefore(const char* a, const char* b) { return strcmp(a, b) < 0; }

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

// ---- the index

size_t MappedNameTable::SlotOf(const char* name, uint32_t hash) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t held = slots_[i];
    if (held == 0 || strcmp(NameAt(EntryAt(held - 1).name), name) == 0) return i;
  }
}

MappedNameTable::Entry* MappedNameTable::Find(const char* name, size_t length) {
  if (slots_.empty()) return nullptr;
  const uint32_t held = slots_[SlotOf(name, HashName(name, length))];
  return held ? &EntryAt(held - 1) : nullptr;
}

void MappedNameTable::Grow() {
  std::vector<uint32_t> grown(slots_.empty() ? 16 : slots_.size() * 2, 0);
  const size_t mask = grown.size() - 1;
  for (size_t k = 0; k < count_; ++k) {
    const char* name = NameAt(EntryAt(k).name);
    size_t i = HashName(name, strlen(name)) & mask;
    while (grown[i]) i = (i + 1) & mask;
    grown[i] = uint32_t(k + 1);
  }
  slots_.swap(grown);
}

uint32_t MappedNameTable::KeepName(const char* name, size_t length) {
  uint64_t at = names_end_;
  if (at + length + 1 > uint64_t(names_.size()) * kNameChunk) {
    // A name never straddles two chunks; positions stay 32-bit.
    at = uint64_t(names_.size()) * kNameChunk;
    if (at + kNameChunk - 1 > UINT32_MAX) throw std::bad_alloc();
    std::unique_ptr<char[]> chunk(new char[kNameChunk]);
    names_.push_back(std::move(chunk));
  }
  memcpy(names_.back().get() + at % kNameChunk, name, length + 1);
  names_end_ = at + length + 1;
  return uint32_t(at);
}

void MappedNameTable::Set(const char* name, size_t length, VfsHandle owner, VfsValue value) {
  static_assert(kNameChunk > kMaxName, "every name fits a chunk");
  const uint32_t hash = HashName(name, length);
  if (!slots_.empty()) {
    if (const uint32_t held = slots_[SlotOf(name, hash)]) {
      Entry& e = EntryAt(held - 1);
      e.owner = owner;
      e.value = value;
      return;
    }
  }
  if (count_ >= UINT32_MAX - 1) throw std::bad_alloc();
  // At most three quarters full, so that every probe ends at a free slot soon.
  if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
  if (count_ == entries_.size() * kEntryChunk) {
    std::unique_ptr<Entry[]> chunk(new Entry[kEntryChunk]);
    entries_.push_back(std::move(chunk));
  }
  // The last step that can fail: what it leaves behind (a bigger table, a
  // spare chunk) registers nothing.
  const uint32_t kept = KeepName(name, length);
  EntryAt(count_) = Entry{kept, owner, value};
  slots_[SlotOf(name, hash)] = uint32_t(count_ + 1);
  ++count_;
  order_ = std::vector<const char*>();
}

void MappedNameTable::Clear() {
  slots_ = std::vector<uint32_t>();
  entries_ = std::vector<std::unique_ptr<Entry[]>>();
  count_ = 0;
  names_ = std::vector<std::unique_ptr<char[]>>();
  names_end_ = 0;
  order_ = std::vector<const char*>();
}

const char* MappedNameTable::NameAfter(const char* after) {
  if (order_.size() != count_) {
    std::vector<const char*> order;
    order.reserve(count_);
    for (size_t k = 0; k < count_; ++k) order.push_back(NameAt(EntryAt(k).name));
    std::sort(order.begin(), order.end(), NameBefore);
    order_.swap(order);
  }
  const auto it = after ? std::upper_bound(order_.begin(), order_.end(), after, NameBefore) : order_.begin();
  return it == order_.end() ? nullptr : *it;
}

// ---- the component

int32_t KORVO_CALL CVfsFileMapper::AddMapping(const char* name, VfsHandle owner, VfsValue value) {
  auto guard = GuardCall("AddMapping");
  FoldedName key;
  VFS_FAIL_IF(!name || owner == kInvalidHandle || !FoldName(name, &key), Sink(), kMsgParamError, 0);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  try {
    names_.Set(key.text, key.length, owner, value);
  } catch (const std::bad_alloc&) {
    VFS_ERROR(Sink(), kMsgMemoryNotEnough);
    return 0;
  }
  return 1;
}

VfsHandle KORVO_CALL CVfsFileMapper::FindMapping(const char* name, VfsValue* value) {
  auto guard = GuardCall("FindMapping");
  VFS_FAIL_IF(!name, Sink(), kMsgParamError, kInvalidHandle);
  FoldedName key;
  if (!FoldName(name, &key)) return kInvalidHandle;  // never registered
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const MappedNameTable::Entry* e = names_.Find(key.text, key.length);
  if (!e) return kInvalidHandle;
  if (value) *value = e->value;
  return e->owner;
}

void KORVO_CALL CVfsFileMapper::Clear() {
  auto guard = GuardCall("Clear");
  std::lock_guard<std::recursive_mutex> hold(lock_);
  names_.Clear();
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
  const char* name = nullptr;
  try {
    name = names_.NameAfter(listing.started ? listing.last.c_str() : nullptr);
    if (name) listing.last = name;
  } catch (const std::bad_alloc&) {
    return nullptr;  // the position stays where it was
  }
  listing.started = true;
  if (!name) listing.ended = true;
  return name;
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
