// Preloaded into a program under test: the first PK_FAIL_ALLOC_AFTER allocations are made, every
// later one fails as it would with no memory left. Counted from this library's start, so that the
// program's own start-up is reached each time.
#include <errno.h>
#include <stdlib.h>

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::atomic<long> left{-1};  // allocations still allowed; -1 until the library has started

__attribute__((constructor)) void start() {
  const char* text = getenv("PK_FAIL_ALLOC_AFTER");
  left = text ? atol(text) : -1;
}

bool allowed() {
  if (left.load() < 0) return true;
  if (left.fetch_sub(1) > 0) return true;
  left = 0;
  errno = ENOMEM;
  return false;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  return allowed() ? __libc_malloc(size) : nullptr;
}

void* calloc(std::size_t count, std::size_t size) {
  return allowed() ? __libc_calloc(count, size) : nullptr;
}

void* realloc(void* pointer, std::size_t size) {
  return allowed() ? __libc_realloc(pointer, size) : nullptr;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return allowed() ? __libc_memalign(alignment, size) : nullptr;
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (!allowed()) return ENOMEM;
  *out = __libc_memalign(alignment, size);
  return *out ? 0 : ENOMEM;
}

}  // extern "C"
