// A stack that keeps its first `N` elements inline: the explicit stacks of
// tree walks are short, and most walks then allocate nothing.
#ifndef PINFUT_BASE_INLINE_STACK_H_
#define PINFUT_BASE_INLINE_STACK_H_

#include <cstddef>
#include <vector>

namespace pinfut {

// `T` must be trivially copyable.
template <class T, size_t N>
class InlineStack {
 public:
  InlineStack() = default;
  InlineStack(const InlineStack&) = delete;
  InlineStack& operator=(const InlineStack&) = delete;

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  T& back() { return size_ <= N ? inline_[size_ - 1] : spill_[size_ - N - 1]; }
  void push_back(const T& value) {
    if (size_ < N) {
      inline_[size_] = value;
    } else {
      spill_.push_back(value);
    }
    ++size_;
  }
  void pop_back() {
    if (size_ > N) spill_.pop_back();
    --size_;
  }

 private:
  T inline_[N];
  std::vector<T> spill_;
  size_t size_ = 0;
};

}  // namespace pinfut

#endif  // PINFUT_BASE_INLINE_STACK_H_
