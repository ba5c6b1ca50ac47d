#include <sys/mman.h>

#include <mutex>

#include "inet/handle_table.h"
#include "inet/inet.h"

// Debian 12's C library headers predate it; the system has it since 6.1.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::uintptr_t kPage = 4096;
// What the allocator adds to a block it maps on its own. A capacity this
// much short of whole large pages gets a mapping of whole large pages, and
// the system places such a mapping on a large-page boundary, so none of the
// buffer is left over in small pages at its ends.
constexpr std::size_t kAllocatorOverhead = 32;

// Below this, a buffer keeps the small pages it needs; from it on, it takes
// a whole large page, which costs less to fault in than half of one does in
// small pages.
constexpr std::size_t kSmallestAdvised = kLargePage / 2;

std::size_t LargePageCapacity(std::size_t wanted) {
  if (wanted < kSmallestAdvised) return wanted;
  std::size_t pages = (wanted + kAllocatorOverhead + kLargePage - 1) / kLargePage;
  return pages * kLargePage - kAllocatorOverhead;
}

// Filling a fresh buffer faults in each of its small pages, which costs far
// more than the copying itself; large pages spare nearly all of those
// faults. The system places a large page wherever a whole aligned one fits
// inside the advised pages, except where a small page is already in: the
// allocator wrote its header into the first page before the advice, so that
// first large page is made at once.
void AdviseLargePages(std::uint8_t* data, std::size_t size) {
  if (size < kSmallestAdvised) return;
  auto start = reinterpret_cast<std::uintptr_t>(data) & ~(kPage - 1);
  auto end = reinterpret_cast<std::uintptr_t>(data) + size;
  madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  if (start % kLargePage == 0) madvise(reinterpret_cast<void*>(start), kLargePage, MADV_COLLAPSE);
}

}  // namespace

void InetReserveRoom(std::vector<std::uint8_t>& body, std::size_t room) {
  if (body.capacity() - body.size() >= room) return;
  // Advised before the bytes so far are copied in, so that they land on
  // large pages too.
  std::vector<std::uint8_t> grown;
  grown.reserve(LargePageCapacity(body.size() + room));
  AdviseLargePages(grown.data(), grown.capacity());
  grown.insert(grown.end(), body.begin(), body.end());
  body.swap(grown);
}

std::int64_t InetContentLength(InetHandle request) {
  auto object = FindHandle(request, InetKind::kRequest, "InetContentLength");
  if (!object) return -1;
  std::lock_guard lock(object->mutex);
  return object->exchange ? object->exchange->ContentLength() : -1;
}
