/*
 * Replaces the global operator new and delete with malloc-based versions. When memory runs out,
 * they first free a reserved block and then hand the failed size to RaiseAllocationFailure, so
 * reporting the failure has memory to work with. ReserveMemoryForReports must run before a failure
 * for the reserve to exist; without it, a failure is still raised but nothing is freed first.
 */
#include "runtime/window/allocation.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "runtime/window/window_errors.h"

namespace kavoro {

namespace {

// Enough for the report box: its window, its text and its backing store.
constexpr std::size_t kReserveSize = 4 << 20;

std::atomic<void*> reserve{nullptr};
thread_local bool reportingFailure = false;

[[noreturn]] void ReportFailure(std::size_t size) {
  // reportingFailure is set on a thread's first failure and never cleared, so any later failure on
  // that thread takes this path. It writes a fixed message with write, which needs no heap, and
  // exits at once with status 255.
  if (reportingFailure) {
    // The report of a failure has failed to allocate in turn.
    static const char message[] = "out of memory\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    std::_Exit(255);
  }
  reportingFailure = true;
  // exchange hands the block to one thread only, so two threads failing together cannot free it
  // twice.
  std::free(reserve.exchange(nullptr));
  RaiseAllocationFailure(size);
}

void* Allocate(std::size_t size) {
  // A zero-size request still gets its own non-null block.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  ReportFailure(size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  void* block = nullptr;
  // posix_memalign takes only powers of two that are multiples of the pointer size, so smaller
  // alignments are raised to the pointer size.
  const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
  if (posix_memalign(&block, align, size == 0 ? 1 : size) == 0) return block;
  ReportFailure(size);
}

}  // namespace

void ReserveMemoryForReports() {
  if (!reserve.load()) {
    void* block = std::malloc(kReserveSize);
    void* none = nullptr;
    // If another thread stored its block first, this one is freed, so only one reserve is kept.
    if (!reserve.compare_exchange_strong(none, block)) std::free(block);
  }
}

}  // namespace kavoro

void* operator new(std::size_t size) { return kavoro::Allocate(size); }
void* operator new[](std::size_t size) { return kavoro::Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return kavoro::AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return kavoro::AllocateAligned(size, alignment); }

// Callers of the non-throwing forms handle the null pointer themselves.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }

// Every allocation above comes from malloc or posix_memalign, so free releases each form, sized
// and aligned alike.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

