// Test support: how much native stack a piece of work uses, measured on a
// thread whose stack is painted before the run and scanned afterwards.
// POSIX threads, or Windows' own.
#ifndef PINFUT_BASE_STACK_TEST_SUPPORT_H_
#define PINFUT_BASE_STACK_TEST_SUPPORT_H_

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstring>
#include <functional>

namespace pinfut::stack_test {

#if defined(_WIN32)

// A Windows thread's stack cannot be handed to it: the thread reserves its
// size and commits pages as it first touches them, going down. So the
// thread paints its own stack below its frame before the work, in that
// order, and scans it after.
struct MeasuredRun {
  static constexpr unsigned char kPaint = 0xA5;
  // Left unpainted at the bottom: the guard page and the pages Windows
  // keeps for handling an overflow.
  static constexpr size_t kReserve = 64 * 1024;

  const std::function<void()>* work;
  size_t used = 0;

  static DWORD WINAPI run(LPVOID arg) {
    auto* self = static_cast<MeasuredRun*>(arg);
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    // Addresses as integers: the paint lies outside any object.
    ULONG_PTR bottom = low + kReserve;
    // Below this frame, with room for the loop's own.
    ULONG_PTR start = reinterpret_cast<ULONG_PTR>(&low) - 1024;
    for (ULONG_PTR at = start; at >= bottom; --at) *reinterpret_cast<volatile unsigned char*>(at) = kPaint;
    (*self->work)();
    size_t untouched = 0;
    while (bottom + untouched < start && *reinterpret_cast<volatile unsigned char*>(bottom + untouched) == kPaint) {
      ++untouched;
    }
    self->used = static_cast<size_t>(high - (low + kReserve)) - untouched;
    return 0;
  }
};

// Runs `work` on a thread with `stack` bytes of stack and returns the peak
// the thread used, or 0 when no such thread could be started.
inline size_t peak_stack(size_t stack, const std::function<void()>& work) {
  MeasuredRun run{&work};
  HANDLE thread = CreateThread(nullptr, stack, &MeasuredRun::run, &run, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return 0;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return run.used;
}

#else

// A fixed stack whose untouched part can be told from the used one.
class PaintedStack {
 public:
  static constexpr unsigned char kPaint = 0xA5;

  explicit PaintedStack(size_t size) : size_(size) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // One inaccessible page below the stack turns an overflow into a fault
    // instead of silent corruption.
    void* map = mmap(nullptr, size_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    map_ = static_cast<unsigned char*>(map);
    mprotect(map_, page_, PROT_NONE);
    std::memset(base(), kPaint, size_);
  }
  ~PaintedStack() {
    if (map_ != nullptr) munmap(map_, size_ + page_);
  }
  PaintedStack(const PaintedStack&) = delete;
  PaintedStack& operator=(const PaintedStack&) = delete;

  bool ok() const { return map_ != nullptr; }
  unsigned char* base() const { return map_ + page_; }
  size_t size() const { return size_; }

  // Bytes written at some point, counted from the stack's top (it grows
  // down, towards `base()`). The memory is plain mmap'd bytes outside the
  // sanitizer's view of any live frame.
  __attribute__((no_sanitize("address"))) size_t used() const {
    size_t untouched = 0;
    while (untouched < size_ && base()[untouched] == kPaint) ++untouched;
    return size_ - untouched;
  }

 private:
  size_t size_;
  size_t page_ = 0;
  unsigned char* map_ = nullptr;
};

// Runs `work` on a thread with `stack` bytes of stack and returns the peak
// the thread used, or 0 when no such thread could be started.
inline size_t peak_stack(size_t stack, const std::function<void()>& work) {
  PaintedStack memory(stack);
  if (!memory.ok()) return 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, memory.base(), memory.size());
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  int started = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (started != 0) return 0;
  pthread_join(thread, nullptr);
  return memory.used();
}

#endif

}  // namespace pinfut::stack_test

#endif  // PINFUT_BASE_STACK_TEST_SUPPORT_H_
