// debug_capture.h -- collects the process's debugger output while in scope.
#ifndef KORVO_TESTS_DEBUG_CAPTURE_H
#define KORVO_TESTS_DEBUG_CAPTURE_H

#include <mutex>
#include <string>
#include <vector>

#include "korvo/platform/debug.h"

namespace korvo_test {

// The constructor installs Sink with this object as context, and the destructor clears the sink.
// Copying is deleted because the installed context points at this one object.
class DebugCapture {
 public:
  DebugCapture() { kp_debug_set_sink(&DebugCapture::Sink, this); }
  ~DebugCapture() { kp_debug_set_sink(nullptr, nullptr); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // Every text sent, one entry per debugger-output call.
  std::vector<std::string> texts() {
    // Returns a copy taken under the lock, so the caller can read it while Sink appends from other
    // threads.
    std::lock_guard<std::mutex> hold(mutex_);
    return texts_;
  }
  // Concatenates the texts in the order the calls arrived, using one snapshot from texts().
  std::string joined() {
    std::string all;
    for (const std::string& t : texts()) all += t;
    return all;
  }
  void clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    texts_.clear();
  }

 private:
  // Each call copies the text into a new entry under the mutex, so calls from several threads
  // don't interleave within the vector.
  static void Sink(void* context, const char* text) {
    auto* self = static_cast<DebugCapture*>(context);
    std::lock_guard<std::mutex> hold(self->mutex_);
    self->texts_.push_back(text);
  }

  std::mutex mutex_;
  std::vector<std::string> texts_;
};

}  // namespace korvo_test

#endif
