#pragma once
// Large blocks of memory straight from the system, backed by huge pages where the
// system offers them: a big buffer or a pool then costs a handful of page faults on
// first touch rather than one per 4 KiB page.
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace tarnel {

constexpr std::size_t kLargeBlockAlign = std::size_t{2} << 20;  // one huge page

// A block of at least `bytes` bytes (rounded up to kLargeBlockAlign), aligned to
// kLargeBlockAlign, not yet touched; std::bad_alloc when the system refuses.
void* MapLargeBlock(std::size_t bytes);
// Gives back a block of MapLargeBlock with the same size.
void UnmapLargeBlock(void* block, std::size_t bytes) noexcept;
constexpr std::size_t LargeBlockSize(std::size_t bytes) {
  return (bytes + kLargeBlockAlign - 1) / kLargeBlockAlign * kLargeBlockAlign;
}

// Storage for many objects of one size, carved from large blocks. A block whose last
// object goes is given back to the system, unless it is the only one with room, or a
// TKeepEmptiedBlocks lives: then it is kept for the next objects, so that a base loaded
// after another takes back the blocks the closed one left, without a page fault or the
// system zeroing the pages again. Trim gives the kept blocks back. Safe for several
// threads.
class TObjectPool {
 public:
  // Objects are aligned to align (a power of two); 1 packs them without padding.
  explicit TObjectPool(std::size_t object_size, std::size_t align = alignof(std::max_align_t));
  ~TObjectPool();
  TObjectPool(const TObjectPool&) = delete;
  TObjectPool& operator=(const TObjectPool&) = delete;

  std::size_t ObjectSize() const { return size_; }
  void* Allocate();
  // Up to n objects one after another in one piece (at least one; got says how many),
  // each given back by Free as it goes: a reader of fixed-size records reads a run of
  // them into place at once.
  void* AllocateRun(std::size_t n, std::size_t& got);
  void Free(void* p) noexcept;
  // Gives the kept empty blocks back to the system.
  void Trim() noexcept;
  std::size_t KeptBlocks();

 private:
  struct TBlock;
  void Link(TBlock* b) noexcept;
  void Unlink(TBlock* b) noexcept;
  void Retire(TBlock* b) noexcept;
  TBlock* OpenNewBlock();
  void* AllocateLocked();
  void FreeLocked(void* p) noexcept;

  std::mutex mutex_;
  std::size_t size_;
  std::size_t first_;        // offset of the first object in a block
  TBlock* open_ = nullptr;   // blocks with room, most recently used first
  std::vector<void*> kept_;  // empty blocks kept
};

// While one lives, on any thread, the pools keep the blocks that empty (a base that
// closes to be loaded again) rather than give them back.
class TKeepEmptiedBlocks {
 public:
  TKeepEmptiedBlocks() noexcept;
  ~TKeepEmptiedBlocks();
  TKeepEmptiedBlocks(const TKeepEmptiedBlocks&) = delete;
  TKeepEmptiedBlocks& operator=(const TKeepEmptiedBlocks&) = delete;
};

// Every pool's kept blocks given back: once a load has settled, what it did not take
// again is not kept any longer.
void TrimObjectPools() noexcept;

// Class-level allocation through a pool: a class declares
//   static void* operator new(std::size_t n) { return PoolNew<Self>(n); }
//   static void operator delete(void* p, std::size_t n) { PoolDelete<Self>(p, n); }
// A derived class of another size falls through to the global heap. Under the
// address sanitizer everything uses the global heap, so that it still sees misuse.
template <class T>
TObjectPool& PoolOf() {
  static TObjectPool* pool = new TObjectPool(sizeof(T));  // never destroyed: objects may outlive statics
  return *pool;
}
#if defined(__SANITIZE_ADDRESS__)
#define TARNEL_POOLS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNEL_POOLS_OFF 1
#endif
#endif
template <class T>
void* PoolNew(std::size_t n) {
#ifndef TARNEL_POOLS_OFF
  if (n == sizeof(T)) return PoolOf<T>().Allocate();
#endif
  return ::operator new(n);
}
// Storage for up to n objects of T one after another, stride bytes apart (at least
// one; got says how many), each given back by PoolDelete<T> as one from PoolNew<T>:
// a loader making many takes them in order without a call for each.
template <class T>
char* PoolNewRun(std::size_t n, std::size_t& got, std::size_t& stride) {
#ifndef TARNEL_POOLS_OFF
  stride = PoolOf<T>().ObjectSize();
  return static_cast<char*>(PoolOf<T>().AllocateRun(n, got));
#else
  (void)n;
  got = 1;
  stride = sizeof(T);
  return static_cast<char*>(::operator new(sizeof(T)));
#endif
}
template <class T>
void PoolDelete(void* p, std::size_t n) noexcept {
#ifndef TARNEL_POOLS_OFF
  if (n == sizeof(T)) return PoolOf<T>().Free(p);
#endif
  ::operator delete(p, n);
}

// File records of type Rec (trivially copyable), packed one after another without
// padding in a pool of their own, so that runs of them can be read straight from a
// file. Under the address sanitizer each is a heap object and a run is one record.
template <class Rec>
struct TRecordPool {
  static Rec* New(const Rec& r) { return ::new (Raw()) Rec(r); }
  // Storage for one record, not yet written.
  static void* Raw() {
#ifndef TARNEL_POOLS_OFF
    return Pool().Allocate();
#else
    return ::operator new(sizeof(Rec));
#endif
  }
  // Storage for up to n records in one piece; got says how many (at least one).
  static char* NewRun(std::size_t n, std::size_t& got) {
#ifndef TARNEL_POOLS_OFF
    return static_cast<char*>(Pool().AllocateRun(n, got));
#else
    (void)n;
    got = 1;
    return static_cast<char*>(::operator new(sizeof(Rec)));
#endif
  }
  static void Delete(void* p) noexcept {
#ifndef TARNEL_POOLS_OFF
    Pool().Free(p);
#else
    ::operator delete(p, sizeof(Rec));
#endif
  }

 private:
#ifndef TARNEL_POOLS_OFF
  static TObjectPool& Pool() {
    static TObjectPool* pool = new TObjectPool(sizeof(Rec), 1);  // never destroyed, as the others
    return *pool;
  }
#endif
};

// Arrays (a machine unit's list of children) from pools by size, in powers of two from
// 64 bytes to 64 KiB; larger ones from the global heap. As objects, they are kept
// across a base's close and cost no fault when the next load takes them.
void* PoolArrayNew(std::size_t bytes);
void PoolArrayDelete(void* p, std::size_t bytes) noexcept;

template <class T>
struct TPoolAllocator {
  using value_type = T;
  TPoolAllocator() noexcept = default;
  template <class U>
  TPoolAllocator(const TPoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(PoolArrayNew(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { PoolArrayDelete(p, n * sizeof(T)); }
  friend bool operator==(const TPoolAllocator&, const TPoolAllocator&) noexcept { return true; }
};

}  // namespace tarnel
