#pragma once
// One owner for every kind of handle the programs open: kernel objects, searches, registry keys,
// modules, shell item lists, local and COM task memory, COM interfaces. A kind is a small traits
// type that names the value, what counts as empty and how it is closed.
#include <windows.h>
#include <shlobj.h>
#include <oleauto.h>

#include <utility>

namespace win32 {

template <typename Traits>
class UniqueResource {
 public:
  using Value = typename Traits::Value;

  UniqueResource() = default;
  explicit UniqueResource(Value value) : value_(value) {}
  ~UniqueResource() { reset(); }
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  Value get() const { return value_; }
  Value operator->() const { return value_; }
  explicit operator bool() const { return !Traits::IsEmpty(value_); }
  // For calls that hand a new value out through a pointer; what was held is closed first.
  Value* out() {
    reset();
    return &value_;
  }
  Value release() { return std::exchange(value_, Traits::Empty()); }
  void reset(Value value = Traits::Empty()) {
    if (!Traits::IsEmpty(value_)) Traits::Close(value_);
    value_ = value;
  }

 private:
  Value value_ = Traits::Empty();
};

// Kernel objects: files, processes, threads, mutexes, events, snapshots. Some calls fail with a
// null handle and others with INVALID_HANDLE_VALUE, so neither is ever closed.
struct KernelHandleTraits {
  using Value = HANDLE;
  static Value Empty() { return nullptr; }
  static bool IsEmpty(Value v) { return v == nullptr || v == INVALID_HANDLE_VALUE; }
  static void Close(Value v) { CloseHandle(v); }
};
struct FindHandleTraits {
  using Value = HANDLE;
  static Value Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsEmpty(Value v) { return v == nullptr || v == INVALID_HANDLE_VALUE; }
  static void Close(Value v) { FindClose(v); }
};
struct RegistryKeyTraits {
  using Value = HKEY;
  static Value Empty() { return nullptr; }
  static bool IsEmpty(Value v) { return v == nullptr; }
  static void Close(Value v) { RegCloseKey(v); }
};
struct ModuleTraits {
  using Value = HMODULE;
  static Value Empty() { return nullptr; }
  static bool IsEmpty(Value v) { return v == nullptr; }
  static void Close(Value v) { FreeLibrary(v); }
};
struct LocalMemoryTraits {
  using Value = HLOCAL;
  static Value Empty() { return nullptr; }
  static bool IsEmpty(Value v) { return v == nullptr; }
  static void Close(Value v) { LocalFree(v); }
};
// Memory the shell or COM hands out for the caller to free (item lists, known-folder paths).
template <typename Pointer>
struct TaskMemoryTraits {
  using Value = Pointer;
  static Value Empty() { return nullptr; }
  static bool IsEmpty(Value v) { return v == nullptr; }
  static void Close(Value v) { CoTaskMemFree(v); }
};
template <typename Interface>
struct ComTraits {
  using Value = Interface*;
  static Value Empty() { return nullptr; }
  static bool IsEmpty(Value v) { return v == nullptr; }
  static void Close(Value v) { v->Release(); }
};

// Strings that COM's automation calls take and hand out.
struct BstrTraits {
  using Value = BSTR;
  static Value Empty() { return nullptr; }
  static bool IsEmpty(Value v) { return v == nullptr; }
  static void Close(Value v) { SysFreeString(v); }
};

using UniqueHandle = UniqueResource<KernelHandleTraits>;
using FindHandle = UniqueResource<FindHandleTraits>;
using RegistryKey = UniqueResource<RegistryKeyTraits>;
using ModuleHandle = UniqueResource<ModuleTraits>;
using LocalMemory = UniqueResource<LocalMemoryTraits>;
template <typename Pointer>
using TaskMemory = UniqueResource<TaskMemoryTraits<Pointer>>;
using ItemIdList = TaskMemory<PIDLIST_ABSOLUTE>;
template <typename Interface>
using ComPtr = UniqueResource<ComTraits<Interface>>;
using Bstr = UniqueResource<BstrTraits>;

// For QueryInterface-style calls that hand a new reference out through a void**.
template <typename Interface>
void** OutVoid(ComPtr<Interface>& pointer) {
  return reinterpret_cast<void**>(pointer.out());
}

// A VARIANT for the length of a call: cleared (its string or interface released) when it goes.
struct Variant {
  Variant() { VariantInit(&value); }
  ~Variant() { VariantClear(&value); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT value;
};

// COM in a single-threaded apartment for the life of the object, on the thread that made it.
// A thread that had COM already keeps what it had: its own single-threaded apartment is joined
// (and left again as often as it was entered), and a thread of the multi-threaded apartment stays
// in it, never uninitialised by us.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  // This thread is in a single-threaded apartment.
  bool ok() const { return SUCCEEDED(result_); }
  // COM can be called on this thread: a single-threaded apartment, or the multi-threaded one
  // that the thread had joined before.
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

}  // namespace win32
