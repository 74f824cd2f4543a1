// bench_message_loop.cpp -- message post-to-dispatch throughput and latency
// across threads, and thread-timer accuracy, on this machine.
//
// Prints the figures next to the goals: at least 1 million messages per
// second from one thread to another, and a median timer lateness below 2 ms
// for ticks of 10 ms. Usage: bench_message_loop [timer_ticks] (default 1000).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "korvo/platform/thread.h"
#include "korvo/platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// A thread that owns one window and runs its message loop.
struct Consumer {
  kp_event_t ready = kp_event_create(1, 0);
  kp_window_t window = nullptr;
  uint32_t thread_id = 0;
  kp_thread_t thread = nullptr;
  kp_window_proc proc;

  static uint32_t KP_STDCALL Main(void* arg) {
    auto* self = static_cast<Consumer*>(arg);
    self->window = kp_window_create("BenchConsumer", "", self->proc);
    kp_event_set(self->ready);
    return static_cast<uint32_t>(kp_run_message_loop());
  }
  explicit Consumer(kp_window_proc p) : proc(p) {
    thread = kp_thread_create(Main, this, 0, &thread_id);
    kp_event_wait(ready, KP_INFINITE);
  }
  ~Consumer() {
    kp_post_thread_message(thread_id, KP_WM_QUIT, 0, 0);
    kp_thread_wait(thread, KP_INFINITE);
    kp_thread_close(thread);
    kp_event_close(ready);
  }
};

// ---- throughput: this thread posts, the consumer's loop dispatches ----

std::atomic<uint64_t> g_dispatched{0};

intptr_t KP_STDCALL CountProc(kp_window_t, uint32_t message, uintptr_t, intptr_t) {
  if (message == KP_WM_USER) g_dispatched.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

double MessagesPerSecond(uint64_t count) {
  Consumer consumer(CountProc);
  g_dispatched = 0;
  Clock::time_point start = Clock::now();
  for (uint64_t i = 0; i < count; ++i) kp_post_message(consumer.window, KP_WM_USER, i, 0);
  while (g_dispatched.load(std::memory_order_relaxed) < count) std::this_thread::yield();
  return static_cast<double>(count) / std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- latency: one message at a time, post to dispatch ----

std::atomic<int64_t> g_dispatch_time{0};

intptr_t KP_STDCALL StampProc(kp_window_t, uint32_t message, uintptr_t, intptr_t) {
  if (message == KP_WM_USER) g_dispatch_time.store(Clock::now().time_since_epoch().count());
  return 0;
}

std::vector<double> LatenciesMicros(int count) {
  Consumer consumer(StampProc);
  std::vector<double> result;
  for (int i = 0; i < count; ++i) {
    g_dispatch_time = 0;
    Clock::time_point posted = Clock::now();
    kp_post_message(consumer.window, KP_WM_USER, 0, 0);
    while (g_dispatch_time.load() == 0) std::this_thread::yield();
    Clock::duration took = Clock::duration(g_dispatch_time.load()) - posted.time_since_epoch();
    result.push_back(std::chrono::duration<double, std::micro>(took).count());
  }
  return result;
}

// ---- timer accuracy: a 10 ms thread timer on this thread's loop ----

// Lateness is measured against each tick's own due time. The platform keeps
// a timer on its grid (the next tick is due one period after the last due
// time) unless a tick came more than a period late; then the next is due one
// period after that late tick, so late ticks never come in a burst.
struct TimerRun {
  Clock::time_point due;
  std::vector<double> lateness_ms;
  size_t wanted = 0;
  int missed = 0;
};
TimerRun* g_run = nullptr;

void KP_STDCALL OnTick(kp_window_t, uint32_t, uintptr_t, uint32_t) {
  TimerRun& r = *g_run;
  Clock::time_point now = Clock::now();
  r.lateness_ms.push_back(std::chrono::duration<double, std::milli>(now - r.due).count());
  r.due += std::chrono::milliseconds(10);
  if (r.due <= now) {
    r.due = now + std::chrono::milliseconds(10);
    ++r.missed;
  }
  if (r.lateness_ms.size() == r.wanted) kp_post_quit_message(0);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

}  // namespace

int main(int argc, char** argv) {
  size_t ticks = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 1000;
  if (ticks == 0) ticks = 1000;

  double rate = MessagesPerSecond(2000000);
  std::printf("post-to-dispatch throughput, one thread to another: %.2f million messages/s "
              "(goal >= 1.00: %.2fx the goal)\n",
              rate / 1e6, rate / 1e6);

  std::vector<double> latency = LatenciesMicros(20000);
  std::printf("post-to-dispatch latency, one message at a time: median %.1f us, p99 %.1f us, worst %.1f us\n",
              Percentile(latency, 0.5), Percentile(latency, 0.99), Percentile(latency, 1.0));

  TimerRun run;
  run.wanted = ticks;
  g_run = &run;
  run.due = Clock::now() + std::chrono::milliseconds(10);
  uintptr_t id = kp_timer_set(nullptr, 0, 10, OnTick);
  kp_run_message_loop();
  kp_timer_kill(nullptr, id);
  std::printf("timer lateness, %zu ticks of 10 ms: mean %.3f ms, median %.3f ms (goal < 2), worst %.3f ms; "
              "%d ticks more than a period late\n",
              ticks, Mean(run.lateness_ms), Percentile(run.lateness_ms, 0.5), Percentile(run.lateness_ms, 1.0),
              run.missed);
  return 0;
}
