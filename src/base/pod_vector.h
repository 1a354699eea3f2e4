// A growable array of trivially copyable values: the arenas of tokens,
// nodes and children, appended to for every token an expansion reads and
// writes. Unlike `std::vector` it copies with `memcpy`, truncates without
// touching the dropped values and grows by `realloc`, and each of those
// stays a few inline instructions at the call site.
#ifndef PINFUT_BASE_POD_VECTOR_H_
#define PINFUT_BASE_POD_VECTOR_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace pinfut {

template <class T>
class PodVector {
  static_assert(std::is_trivially_copyable_v<T>, "values are moved with memcpy");

 public:
  PodVector() = default;
  PodVector(const PodVector&) = delete;
  PodVector& operator=(const PodVector&) = delete;
  PodVector(PodVector&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  PodVector& operator=(PodVector&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = other.capacity_ = 0;
    }
    return *this;
  }
  ~PodVector() { std::free(data_); }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Room for `n` values in all, growing geometrically.
  void reserve(size_t n) {
    if (n > capacity_) grow(n);
  }
  // `value` may be one of the values held. Returns the new slot.
  T& push_back(const T& value) {
    if (size_ == capacity_) return push_back_growing(value);
    data_[size_] = value;
    return data_[size_++];
  }
  void pop_back() { --size_; }
  // `values` may lie in this array.
  void append(const T* values, size_t n) {
    if (size_ + n > capacity_) {
      bool inside = values >= data_ && values < data_ + size_;
      size_t offset = inside ? static_cast<size_t>(values - data_) : 0;
      grow(size_ + n);
      if (inside) values = data_ + offset;
    }
    if (n != 0) std::memcpy(static_cast<void*>(data_ + size_), values, n * sizeof(T));
    size_ += n;
  }
  // Before position `at`; `values` must not lie in this array.
  void insert(size_t at, const T* values, size_t n) {
    reserve(size_ + n);
    std::memmove(static_cast<void*>(data_ + at + n), data_ + at, (size_ - at) * sizeof(T));
    if (n != 0) std::memcpy(static_cast<void*>(data_ + at), values, n * sizeof(T));
    size_ += n;
  }
  // Drops everything from `n` on; `n` must not exceed the size.
  void truncate(size_t n) { size_ = n; }
  // `n` zero bytes for values, in one `memset`: a table filled in later.
  void assign_zeroed(size_t n) {
    reserve(n);
    if (n != 0) std::memset(static_cast<void*>(data_), 0, n * sizeof(T));
    size_ = n;
  }

 private:
  [[gnu::noinline]] T& push_back_growing(T value) {
    grow(size_ + 1);
    data_[size_] = value;
    return data_[size_++];
  }
  [[gnu::noinline]] void grow(size_t need) {
    size_t capacity = capacity_ < 16 ? 16 : 2 * capacity_;
    if (capacity < need) capacity = need;
    void* grown = std::realloc(data_, capacity * sizeof(T));
    if (grown == nullptr) {
#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
      throw std::bad_alloc();
#else
      std::abort();
#endif
    }
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace pinfut

#endif  // PINFUT_BASE_POD_VECTOR_H_
