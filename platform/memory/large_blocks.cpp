#include "platform/memory/large_blocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace tarnel {

void* MapLargeBlock(std::size_t bytes) {
  const std::size_t size = LargeBlockSize(bytes == 0 ? 1 : bytes);
  // Mapped with room to spare and cut to the alignment, so that whole huge pages fit.
  const std::size_t mapped = size + kLargeBlockAlign;
  void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (at + kLargeBlockAlign - 1) & ~(kLargeBlockAlign - 1);
  if (aligned > at) ::munmap(p, aligned - at);
  if (const std::size_t tail = at + mapped - (aligned + size)) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // a hint; refused where huge pages are off
  return reinterpret_cast<void*>(aligned);
}

void UnmapLargeBlock(void* block, std::size_t bytes) noexcept {
  if (block) ::munmap(block, LargeBlockSize(bytes == 0 ? 1 : bytes));
}

// The head of a block; its objects follow.
struct TObjectPool::TBlock {
  TBlock* prev = nullptr;
  TBlock* next = nullptr;
  void* free = nullptr;  // freed objects, each holding the next
  std::size_t bump = 0;  // offset of the first object never handed out
  std::size_t live = 0;
  bool listed = false;
};

namespace {
constexpr std::size_t RoundUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

std::atomic<int> g_keeping{0};

// A freed object holds the next one; packed objects may lie unaligned.
void* NextFree(void* p) {
  void* next;
  std::memcpy(&next, p, sizeof next);
  return next;
}

// Every pool, for the trim of all of them.
std::mutex& PoolsMutex() {
  static std::mutex m;
  return m;
}
std::vector<TObjectPool*>& Pools() {
  static auto* pools = new std::vector<TObjectPool*>;  // never destroyed, as the pools
  return *pools;
}
}  // namespace

TObjectPool::TObjectPool(std::size_t object_size, std::size_t align)
    : size_(RoundUp(object_size < sizeof(void*) ? sizeof(void*) : object_size, align)),
      first_(RoundUp(sizeof(TBlock), std::max(align, alignof(TBlock)))) {
  std::lock_guard lock(PoolsMutex());
  Pools().push_back(this);
}

TObjectPool::~TObjectPool() {
  {
    std::lock_guard lock(PoolsMutex());
    std::erase(Pools(), this);
  }
  Trim();
  while (open_) {
    TBlock* b = open_;
    Unlink(b);
    if (b->live == 0) UnmapLargeBlock(b, kLargeBlockAlign);
  }
}

void TObjectPool::Link(TBlock* b) noexcept {
  b->prev = nullptr;
  b->next = open_;
  if (open_) open_->prev = b;
  open_ = b;
  b->listed = true;
}

void TObjectPool::Unlink(TBlock* b) noexcept {
  if (b->prev) b->prev->next = b->next;
  if (b->next) b->next->prev = b->prev;
  if (open_ == b) open_ = b->next;
  b->prev = b->next = nullptr;
  b->listed = false;
}

// An emptied block, kept while a TKeepEmptiedBlocks lives, else given back. A kept
// block's pages stay as they are: handed out again, they cost no fault. (Offered to the
// system meanwhile, each would fault once when written again.)
void TObjectPool::Retire(TBlock* b) noexcept {
  if (g_keeping.load() > 0) {
    try {
      kept_.push_back(b);
      return;
    } catch (...) {
    }
  }
  UnmapLargeBlock(b, kLargeBlockAlign);
}

// A kept block or a fresh one, first among the open ones.
TObjectPool::TBlock* TObjectPool::OpenNewBlock() {
  void* mem;
  if (!kept_.empty()) {
    mem = kept_.back();
    kept_.pop_back();
  } else {
    mem = MapLargeBlock(kLargeBlockAlign);
  }
  TBlock* b = new (mem) TBlock;
  b->bump = first_;
  Link(b);
  return b;
}

void* TObjectPool::Allocate() {
  std::lock_guard lock(mutex_);
  return AllocateLocked();
}

void* TObjectPool::AllocateLocked() {
  TBlock* b = open_ ? open_ : OpenNewBlock();
  void* p;
  if (b->free) {
    p = b->free;
    b->free = NextFree(p);
  } else {
    p = reinterpret_cast<char*>(b) + b->bump;
    b->bump += size_;
  }
  ++b->live;
  if (!b->free && b->bump + size_ > kLargeBlockAlign) Unlink(b);
  return p;
}

void* TObjectPool::AllocateRun(std::size_t n, std::size_t& got) {
  std::lock_guard lock(mutex_);
  // From the never handed-out end of a block only: those objects lie together.
  TBlock* b = open_ && open_->bump + size_ <= kLargeBlockAlign ? open_ : OpenNewBlock();
  got = std::max<std::size_t>(1, std::min(n, (kLargeBlockAlign - b->bump) / size_));
  void* p = reinterpret_cast<char*>(b) + b->bump;
  b->bump += got * size_;
  b->live += got;
  if (!b->free && b->bump + size_ > kLargeBlockAlign) Unlink(b);
  return p;
}

void TObjectPool::Free(void* p) noexcept {
  if (!p) return;
  std::lock_guard lock(mutex_);
  FreeLocked(p);
}

void TObjectPool::FreeLocked(void* p) noexcept {
  auto* b = reinterpret_cast<TBlock*>(reinterpret_cast<std::uintptr_t>(p) & ~(kLargeBlockAlign - 1));
  std::memcpy(p, &b->free, sizeof b->free);
  b->free = p;
  --b->live;
  if (!b->listed) Link(b);
  // An empty block goes back or is kept, unless it is the only one with room, which
  // stays open and hands its objects out afresh from its start: in order, rather than
  // down a chain of freed ones, each of which would have to be read first.
  if (b->live == 0) {
    if (b->prev || b->next) {
      Unlink(b);
      Retire(b);
    } else {
      b->free = nullptr;
      b->bump = first_;
    }
  }
}

void TObjectPool::Trim() noexcept {
  std::lock_guard lock(mutex_);
  for (void* b : kept_) UnmapLargeBlock(b, kLargeBlockAlign);
  kept_.clear();
  kept_.shrink_to_fit();
}

std::size_t TObjectPool::KeptBlocks() {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

TKeepEmptiedBlocks::TKeepEmptiedBlocks() noexcept { ++g_keeping; }
TKeepEmptiedBlocks::~TKeepEmptiedBlocks() { --g_keeping; }

#ifndef TARNEL_POOLS_OFF
namespace {
constexpr std::size_t kSmallestArray = 64;
constexpr int kArrayClasses = 11;  // up to 64 KiB
constexpr std::size_t kLargestArray = kSmallestArray << (kArrayClasses - 1);

TObjectPool& ArrayPool(std::size_t bytes) {
  static TObjectPool* const* pools = [] {
    auto* p = new TObjectPool*[kArrayClasses];  // never destroyed, as the pools of objects
    for (int c = 0; c < kArrayClasses; ++c) p[c] = new TObjectPool(kSmallestArray << c);
    return p;
  }();
  int c = 0;
  for (std::size_t size = kSmallestArray; size < bytes; size <<= 1) ++c;
  return *pools[c];
}
}  // namespace
#endif

void* PoolArrayNew(std::size_t bytes) {
#ifndef TARNEL_POOLS_OFF
  if (bytes <= kLargestArray) return ArrayPool(bytes).Allocate();
#endif
  return ::operator new(bytes);
}

void PoolArrayDelete(void* p, std::size_t bytes) noexcept {
#ifndef TARNEL_POOLS_OFF
  if (bytes <= kLargestArray) return ArrayPool(bytes).Free(p);
#endif
  ::operator delete(p, bytes);
}

void TrimObjectPools() noexcept {
  std::lock_guard lock(PoolsMutex());
  for (TObjectPool* pool : Pools()) pool->Trim();
}

}  // namespace tarnel
