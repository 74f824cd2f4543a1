// alloc_counter.cpp -- replaces the global operator new to count allocations on demand.
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
// Replaces the global `operator new` and `operator delete`. An `AllocCounter` resets and arms a
// per-thread count that each `new` adds to, so allocations on other threads are not counted.
thread_local bool armed = false;
thread_local std::size_t seen = 0;
}  // namespace

AllocCounter::AllocCounter() {
  seen = 0;
  armed = true;
}
AllocCounter::~AllocCounter() { armed = false; }
std::size_t AllocCounter::count() const { return seen; }

void* operator new(std::size_t size) {
  if (armed) ++seen;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
