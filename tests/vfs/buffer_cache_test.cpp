// buffer_cache_test.cpp -- the buffer cache (257): name take-over and give-back, references, trimming order.
#include "korvo/vfs/buffer_cache.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "buffer.h"
#include "buffer_cache.h"
#include "vfs_fixture.h"

namespace korvo_test {
namespace {

using korvo::vfs::IVfsBuffer;
using korvo::vfs::IVfsBufferCache;
using korvo::vfs::IVfsFileMapper;
using korvo::vfs::IVfsHandleAllocator;
using korvo::vfs::kInvalidHandle;
using korvo::vfs::Owned;
using korvo::vfs::VfsHandle;
using korvo::vfs::VfsValue;

// A buffer that only states its size and notes its destruction.
class FakeBuffer final : public IVfsBuffer {
 public:
  explicit FakeBuffer(int32_t size) : size_(size) {}
  bool destroyed = false;
  void Resize(int32_t size) { size_ = size; }  // as a holder growing the content

  uint32_t KORVO_CALL GetComponentID() override { return kComponentId; }
  uint32_t KORVO_CALL GetVersion() override { return 1; }
  void KORVO_CALL Release(int32_t) override { destroyed = true; }
  int32_t KORVO_CALL GetFreeOnUnload() override { return 0; }
  void KORVO_CALL SetFreeOnUnload(int32_t) override {}
  void KORVO_CALL Reserved1() override {}
  void KORVO_CALL Reserved2() override {}
  void KORVO_CALL Reserved3() override {}
  int32_t KORVO_CALL Init(int32_t, int32_t) override { return 0; }
  void KORVO_CALL Destroy() override { destroyed = true; }
  int32_t KORVO_CALL Reserve(int32_t) override { return 0; }
  int32_t KORVO_CALL GetCapacity() override { return size_; }
  int32_t KORVO_CALL GetSize() override { return size_; }
  int32_t KORVO_CALL SetSize(int32_t) override { return 0; }
  uint8_t* KORVO_CALL GetData() override { return nullptr; }

 private:
  int32_t size_;
};

class BufferCacheTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    alloc_ = Make<IVfsHandleAllocator>();
    mapper_ = Make<IVfsFileMapper>();
    cache_ = Make<IVfsBufferCache>();
    ASSERT_TRUE(alloc_ && mapper_ && cache_);
    ASSERT_EQ(alloc_->AllocHandle(), 0);  // a pack's mount handle
    ASSERT_EQ(cache_->Init(alloc_.get(), mapper_.get(), 0), 1);
  }
  void TearDown() override {
    // The cache first: it gives its identifier back to the allocator.
    cache_.reset();
    mapper_.reset();
    alloc_.reset();
    EXPECT_EQ(korvo::KorvoDllCanUnloadNow(), 1);
    VfsTest::TearDown();
  }

  FakeBuffer* NewBuffer(int32_t size) {
    buffers_.push_back(std::make_unique<FakeBuffer>(size));
    return buffers_.back().get();
  }
  // The name's registration as (owner, value).
  std::pair<VfsHandle, VfsValue> Mapped(const char* name) {
    VfsValue value = 0;
    VfsHandle owner = mapper_->FindMapping(name, &value);
    return {owner, value};
  }
  std::pair<VfsHandle, VfsValue> Cached(VfsHandle file) { return {cache_->GetId(), static_cast<VfsValue>(file)}; }
  // A pack file: registered under mount 0 with its record, then cached.
  VfsHandle Load(const char* name, VfsValue record, FakeBuffer* buffer) {
    mapper_->AddMapping(name, kMount, record);
    return cache_->Insert(name, kMount, record, buffer);
  }

  static constexpr VfsHandle kMount = 0;
  Owned<IVfsHandleAllocator> alloc_;
  Owned<IVfsFileMapper> mapper_;
  Owned<IVfsBufferCache> cache_;
  std::vector<std::unique_ptr<FakeBuffer>> buffers_;
};

TEST_F(BufferCacheTest, TakesTheNameOverAndGivesItBackWhenTheLastReferenceGoes) {
  EXPECT_EQ(cache_->GetComponentID(), 257u);
  EXPECT_EQ(cache_->GetId(), 1);
  FakeBuffer* buffer = NewBuffer(100);
  VfsHandle file = Load("Maps\\Town.map", 0xABC, buffer);
  ASSERT_EQ(file, 2);
  EXPECT_EQ(Mapped("maps\\town.map"), Cached(file));
  EXPECT_EQ(cache_->GetBuffer(file), buffer);

  // A second open of the name finds the cache and takes a reference.
  EXPECT_EQ(cache_->AddRef(file), 2);
  EXPECT_EQ(cache_->ReleaseRef(file), 1);
  EXPECT_FALSE(buffer->destroyed);

  // Limit 0: the last release drops it at once.
  EXPECT_EQ(cache_->ReleaseRef(file), 0);
  EXPECT_TRUE(buffer->destroyed);
  EXPECT_EQ(Mapped("maps\\town.map"), std::make_pair(kMount, VfsValue{0xABC}));
  EXPECT_EQ(cache_->GetBuffer(file), nullptr);
  EXPECT_EQ(cache_->AddRef(file), 0);
  EXPECT_EQ(cache_->ReleaseRef(file), 0);
  EXPECT_EQ(alloc_->AllocHandle(), file);  // the file handle was given back
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(BufferCacheTest, ReferencedFilesAreNeverDroppedWhateverTheTotal) {
  FakeBuffer* a = NewBuffer(1000);
  FakeBuffer* b = NewBuffer(1000);
  VfsHandle fa = Load("a", 1, a);
  VfsHandle fb = Load("b", 2, b);
  EXPECT_EQ(cache_->SetLimit(10), 0);
  EXPECT_FALSE(a->destroyed || b->destroyed);
  EXPECT_EQ(cache_->ReleaseRef(fb), 0);
  EXPECT_TRUE(b->destroyed);
  EXPECT_FALSE(a->destroyed);
  EXPECT_EQ(cache_->GetBuffer(fa), a);
}

TEST_F(BufferCacheTest, TrimDropsUnreferencedFilesLeastRecentlyUsedFirst) {
  ASSERT_EQ(cache_->SetLimit(12), 0);
  FakeBuffer* a = NewBuffer(6);
  FakeBuffer* b = NewBuffer(6);
  VfsHandle fa = Load("a", 1, a);
  VfsHandle fb = Load("b", 2, b);
  cache_->ReleaseRef(fa);
  cache_->ReleaseRef(fb);
  EXPECT_FALSE(a->destroyed || b->destroyed);  // 12 bytes fit

  cache_->GetBuffer(fa);  // a is now more recent than b
  FakeBuffer* c = NewBuffer(6);
  VfsHandle fc = Load("c", 3, c);
  EXPECT_TRUE(b->destroyed);
  EXPECT_FALSE(a->destroyed || c->destroyed);
  EXPECT_EQ(Mapped("b"), std::make_pair(kMount, VfsValue{2}));
  EXPECT_EQ(Mapped("a"), Cached(fa));

  // Lowering the limit drops what is unreferenced and says how many.
  EXPECT_EQ(cache_->SetLimit(-3), 1);  // negative counts as 0; c is referenced
  EXPECT_TRUE(a->destroyed);
  EXPECT_FALSE(c->destroyed);
  EXPECT_EQ(cache_->ReleaseRef(fc), 0);
  EXPECT_TRUE(c->destroyed);
}

// A dropped file takes its buffer's size at that moment off the total, and
// the total stops at 0: with limit 0, after `a` grew from 8 to 100 bytes while
// cached, dropping it leaves nothing counted, so `b` stays cached unreferenced
// until a trim finds the total above the limit.
TEST_F(BufferCacheTest, DropSubtractsTheBufferSizeOfTheMomentNotBelowZero) {
  FakeBuffer* a = NewBuffer(8);
  VfsHandle fa = Load("a", 1, a);
  a->Resize(100);
  FakeBuffer* b = NewBuffer(50);
  VfsHandle fb = Load("b", 2, b);
  EXPECT_EQ(cache_->ReleaseRef(fa), 0);
  EXPECT_TRUE(a->destroyed);
  EXPECT_EQ(cache_->ReleaseRef(fb), 0);
  EXPECT_FALSE(b->destroyed) << "the total is 0 after a's drop, so nothing exceeds the limit";
  EXPECT_EQ(Mapped("b"), Cached(fb));
  EXPECT_EQ(cache_->GetBuffer(fb), b);

  // The next file counted brings the total above the limit again: b, the
  // least recently used unreferenced file, goes then.
  FakeBuffer* c = NewBuffer(1);
  VfsHandle fc = Load("c", 3, c);
  EXPECT_TRUE(b->destroyed);
  EXPECT_EQ(Mapped("b"), std::make_pair(kMount, VfsValue{2}));
  // b's 50 bytes took the 1 counted for c off again: c outlives its last
  // reference as well, until Clear.
  EXPECT_EQ(cache_->ReleaseRef(fc), 0);
  EXPECT_FALSE(c->destroyed);
  EXPECT_EQ(cache_->Clear(), 1);
  EXPECT_TRUE(c->destroyed);
  EXPECT_EQ(Mapped("c"), std::make_pair(kMount, VfsValue{3}));
}

TEST_F(BufferCacheTest, NameRegisteredAnewMeanwhileIsNotClobberedOnDrop) {
  FakeBuffer* old_copy = NewBuffer(10);
  VfsHandle file = Load("data\\item.txt", 7, old_copy);
  // The pack is unmounted and another one mounted under a new handle,
  // registering the same name while the old copy is still referenced.
  VfsHandle remount = alloc_->AllocHandle();
  mapper_->AddMapping("data\\item.txt", remount, 99);
  EXPECT_EQ(cache_->ReleaseRef(file), 0);
  EXPECT_TRUE(old_copy->destroyed);
  EXPECT_EQ(Mapped("data\\item.txt"), std::make_pair(remount, VfsValue{99}));

  // Given back to a mount that is gone: the mapper answers what was last
  // registered and the file system recognises its stale names.
  FakeBuffer* copy = NewBuffer(10);
  file = Load("data\\other.txt", 8, copy);
  alloc_->FreeHandle(kMount);
  EXPECT_EQ(cache_->Clear(), 1);
  EXPECT_EQ(Mapped("data\\other.txt"), std::make_pair(kMount, VfsValue{8}));
}

TEST_F(BufferCacheTest, ClearAndDestroyDropEverythingAndGiveNamesBack) {
  FakeBuffer* a = NewBuffer(5);
  FakeBuffer* b = NewBuffer(5);
  VfsHandle fa = Load("a", 1, a);
  Load("b", 2, b);
  cache_->AddRef(fa);
  EXPECT_EQ(cache_->Clear(), 1);
  EXPECT_TRUE(a->destroyed && b->destroyed);
  EXPECT_EQ(Mapped("a"), std::make_pair(kMount, VfsValue{1}));
  EXPECT_EQ(Mapped("b"), std::make_pair(kMount, VfsValue{2}));
  EXPECT_EQ(cache_->GetBuffer(fa), nullptr);

  FakeBuffer* c = NewBuffer(5);
  Load("c", 3, c);
  VfsHandle id = cache_->GetId();
  cache_.reset();
  EXPECT_TRUE(c->destroyed);
  EXPECT_EQ(Mapped("c"), std::make_pair(kMount, VfsValue{3}));
  EXPECT_EQ(alloc_->AllocHandle(), id);  // the identifier went back last
}

TEST_F(BufferCacheTest, InsertRefusalsLeaveTheBufferWithTheCaller) {
  FakeBuffer* buffer = NewBuffer(4);
  EXPECT_EQ(cache_->Insert(nullptr, kMount, 0, buffer), kInvalidHandle);
  EXPECT_EQ(cache_->Insert("x", kMount, 0, nullptr), kInvalidHandle);
  EXPECT_EQ(cache_->Insert("x", kInvalidHandle, 0, buffer), kInvalidHandle);
  EXPECT_EQ(Reported(), std::vector<std::string>(3, ErrorShape("buffercache", "param error!")));
  sink_.lines.clear();

  // The mapper refuses the name: the handle taken for it goes back.
  const std::string too_long(IVfsFileMapper::kMaxNameLength + 1, 'n');
  EXPECT_EQ(cache_->Insert(too_long.c_str(), kMount, 0, buffer), kInvalidHandle);
  EXPECT_EQ(Reported(), std::vector<std::string>{ErrorShape("filemapper", "param error!")});
  EXPECT_FALSE(buffer->destroyed);
  EXPECT_EQ(alloc_->AllocHandle(), 2);
  alloc_->FreeHandle(2);

  // Owner = the cache itself: the file is known already; it becomes the
  // most recent, nothing new is cached.
  ASSERT_EQ(cache_->SetLimit(8), 0);
  FakeBuffer* a = NewBuffer(4);
  FakeBuffer* b = NewBuffer(4);
  VfsHandle fa = Load("a", 1, a);
  VfsHandle fb = Load("b", 2, b);
  cache_->ReleaseRef(fa);
  cache_->ReleaseRef(fb);
  EXPECT_EQ(cache_->Insert("a", cache_->GetId(), static_cast<VfsValue>(fa), buffer), kInvalidHandle);
  EXPECT_EQ(cache_->SetLimit(4), 1);  // b is now the older one
  EXPECT_TRUE(b->destroyed);
  EXPECT_FALSE(a->destroyed);
  EXPECT_FALSE(buffer->destroyed);
  EXPECT_EQ(cache_->GetBuffer(fa), a);
}

TEST_F(BufferCacheTest, UninitialisedCacheRefusesWorkAndInitOnlyOnce) {
  Owned<IVfsBufferCache> fresh = Make<IVfsBufferCache>();
  ASSERT_NE(fresh, nullptr);
  FakeBuffer* buffer = NewBuffer(1);
  // Not 0, which would be taken for a file handle.
  EXPECT_EQ(fresh->Insert("x", kMount, 0, buffer), kInvalidHandle);
  EXPECT_EQ(fresh->GetId(), kInvalidHandle);
  EXPECT_EQ(fresh->Clear(), 1);
  EXPECT_EQ(fresh->Init(nullptr, mapper_.get(), 0), 0);
  EXPECT_EQ(fresh->Init(alloc_.get(), nullptr, 0), 0);
  EXPECT_EQ(fresh->Init(alloc_.get(), mapper_.get(), 0), 1);
  EXPECT_EQ(fresh->Init(alloc_.get(), mapper_.get(), 0), 0);
  fresh.reset();
  EXPECT_FALSE(buffer->destroyed);
}

TEST_F(BufferCacheTest, CreateBufferCacheInitialisesOrReports) {
  CaptureSink own;
  Owned<IVfsBufferCache> made(korvo::vfs::CreateBufferCache(alloc_.get(), mapper_.get(), 0, &own));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made->GetId(), kInvalidHandle);
  made.reset();
  EXPECT_EQ(korvo::vfs::CreateBufferCache(alloc_.get(), nullptr, 0, &own), nullptr);
  control_->create = [](uint32_t, const char*) { return static_cast<korvo::IComponent*>(nullptr); };
  EXPECT_EQ(korvo::vfs::CreateBufferCache(alloc_.get(), mapper_.get(), 0, &own), nullptr);
  EXPECT_EQ(Shapes(own.lines),
            (std::vector<std::string>{ErrorShape("buffercache", "buffercache interface init failed"),
                                      ErrorShape("buffercache", "buffercache interface create error")}));
}

TEST_F(BufferCacheTest, ThreadsInsertAndReleaseTheirOwnFiles) {
  constexpr int kThreads = 4, kRounds = 300;
  std::vector<std::vector<std::unique_ptr<FakeBuffer>>> fakes(kThreads);
  for (auto& per_thread : fakes)
    for (int i = 0; i < kRounds; ++i) per_thread.push_back(std::make_unique<FakeBuffer>(8));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &fakes] {
      const std::string name = "thread" + std::to_string(t) + ".bin";
      for (int i = 0; i < kRounds; ++i) {
        VfsHandle file = cache_->Insert(name.c_str(), kMount, static_cast<VfsValue>(t), fakes[t][i].get());
        ASSERT_NE(file, kInvalidHandle);
        EXPECT_EQ(cache_->AddRef(file), 2);
        EXPECT_EQ(cache_->GetBuffer(file), fakes[t][i].get());
        EXPECT_EQ(cache_->ReleaseRef(file), 1);
        EXPECT_EQ(cache_->ReleaseRef(file), 0);  // limit 0: dropped here
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    for (const auto& fake : fakes[t]) EXPECT_TRUE(fake->destroyed);
    std::string name = "thread" + std::to_string(t) + ".bin";
    EXPECT_EQ(Mapped(name.c_str()), std::make_pair(kMount, static_cast<VfsValue>(t)));
  }
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(BufferCacheTest, RealBuffersFromTheLibraryAreReleasedWithTheCache) {
  Owned<IVfsBuffer> real(korvo::vfs::CreateBuffer(32, nullptr));
  ASSERT_NE(real, nullptr);
  mapper_->AddMapping("real.bin", kMount, 5);
  VfsHandle file = cache_->Insert("real.bin", kMount, 5, real.get());
  ASSERT_NE(file, kInvalidHandle);
  real.release();  // the cache's now
  EXPECT_EQ(cache_->GetBuffer(file)->GetSize(), 32);
  // The teardown's check that nothing is left alive covers the buffer.
}

}  // namespace
}  // namespace korvo_test
