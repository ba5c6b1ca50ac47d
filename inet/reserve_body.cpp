#include <sys/mman.h>

#include <mutex>

#include "inet/handle_table.h"
#include "inet/inet.h"

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
constexpr std::uintptr_t kPage = 4096;

// Filling a fresh buffer faults in each of its small pages, which costs more
// than the copying itself; large pages spare nearly all of those faults. The
// advice covers the buffer's pages from its first: the system places a large
// page wherever a whole aligned one fits inside them.
void AdviseLargePages(std::uint8_t* data, std::size_t size) {
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data) & ~(kPage - 1);
  std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kPage - 1);
  if (end - start >= kLargePage) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

void InetReserveRoom(std::vector<std::uint8_t>& body, std::size_t room) {
  if (body.capacity() - body.size() >= room) return;
  // Advised before the bytes so far are copied in, so that they land on
  // large pages too.
  std::vector<std::uint8_t> grown;
  grown.reserve(body.size() + room);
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
