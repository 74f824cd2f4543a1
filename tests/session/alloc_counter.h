// alloc_counter.h -- counts operator new calls made by the current thread while armed.
#ifndef KORVO_TESTS_SESSION_ALLOC_COUNTER_H
#define KORVO_TESTS_SESSION_ALLOC_COUNTER_H

#include <cstddef>

// Arms counting for its lifetime; count() is the number of allocations seen.
class AllocCounter {
 public:
  AllocCounter();
  ~AllocCounter();
  std::size_t count() const;
};

#endif
