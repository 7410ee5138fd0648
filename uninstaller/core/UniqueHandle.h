#pragma once
// One owner for every kind of handle the uninstaller opens: kernel objects, searches, registry
// keys, COM interfaces and the transfer library's objects. A kind is a small traits type that
// names the value, its empty value and how it is closed.
#include <windows.h>

#include <utility>

namespace uninst {

template <typename Traits>
class UniqueHandle {
 public:
  using Value = typename Traits::Value;

  UniqueHandle() = default;
  explicit UniqueHandle(Value value) : value_(value) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Value get() const { return value_; }
  Value operator->() const { return value_; }
  explicit operator bool() const { return value_ != Traits::Empty(); }
  // For calls that hand a new value out through a pointer; what was held is closed first.
  Value* out() {
    reset();
    return &value_;
  }
  Value release() { return std::exchange(value_, Traits::Empty()); }
  void reset(Value value = Traits::Empty()) {
    if (value_ != Traits::Empty()) Traits::Close(value_);
    value_ = value;
  }

 private:
  Value value_ = Traits::Empty();
};

// Files, snapshots and other objects whose failed opening gives INVALID_HANDLE_VALUE.
struct FileHandleTraits {
  using Value = HANDLE;
  static Value Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) { CloseHandle(v); }
};
// Processes, threads, mutexes: a failed opening gives a null handle.
struct KernelHandleTraits {
  using Value = HANDLE;
  static Value Empty() { return nullptr; }
  static void Close(Value v) { CloseHandle(v); }
};
struct FindHandleTraits {
  using Value = HANDLE;
  static Value Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Value v) { FindClose(v); }
};
struct RegistryKeyTraits {
  using Value = HKEY;
  static Value Empty() { return nullptr; }
  static void Close(Value v) { RegCloseKey(v); }
};
template <typename Interface>
struct ComTraits {
  using Value = Interface*;
  static Value Empty() { return nullptr; }
  static void Close(Value v) { v->Release(); }
};

using FileHandle = UniqueHandle<FileHandleTraits>;
using KernelHandle = UniqueHandle<KernelHandleTraits>;
using FindHandle = UniqueHandle<FindHandleTraits>;
using RegistryKey = UniqueHandle<RegistryKeyTraits>;
template <typename Interface>
using ComPtr = UniqueHandle<ComTraits<Interface>>;

}  // namespace uninst
