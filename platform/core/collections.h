#pragma once
// Containers with MFC's names and index semantics: int indices, Add returns the new index,
// InsertAt past the end grows the array, and an index outside the bounds throws
// CInvalidArgException (never undefined behaviour). Maps iterate in insertion order so
// that whatever is written from them comes out the same every time.
#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"

// A growable array of values. ArgT is accepted for MFC's CArray<TYPE, ARG_TYPE> spelling.
template <class T, class ArgT = const T&>
class CArray {
 public:
  CArray() = default;

  int GetSize() const { return static_cast<int>(items_.size()); }
  int GetCount() const { return GetSize(); }
  bool IsEmpty() const { return items_.empty(); }
  int GetUpperBound() const { return GetSize() - 1; }

  // Growing fills with value-initialised elements; grow_by is MFC's hint and unused.
  void SetSize(int new_size, int grow_by = -1) {
    (void)grow_by;
    if (new_size < 0) AfxThrowInvalidArgException();
    items_.resize(static_cast<std::size_t>(new_size));
  }

  const T& GetAt(int index) const { return items_[Checked(index)]; }
  T& ElementAt(int index) { return items_[Checked(index)]; }
  const T& operator[](int index) const { return GetAt(index); }
  T& operator[](int index) { return ElementAt(index); }
  void SetAt(int index, ArgT value) { items_[Checked(index)] = value; }
  void SetAtGrow(int index, ArgT value) {
    if (index < 0) AfxThrowInvalidArgException();
    T copy = value;  // value may refer into the array, which growing moves
    if (index >= GetSize()) SetSize(index + 1);
    items_[static_cast<std::size_t>(index)] = std::move(copy);
  }
  const T* GetData() const { return items_.data(); }
  T* GetData() { return items_.data(); }

  int Add(ArgT value) {
    items_.push_back(value);
    return GetUpperBound();
  }
  // Appends all of other's elements; returns the index of the first one appended.
  int Append(const CArray& other) {
    const int first = GetSize();
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    return first;
  }
  void Copy(const CArray& other) { items_ = other.items_; }

  // An index past the end grows the array up to it first, as MFC does.
  void InsertAt(int index, ArgT value, int count = 1) {
    if (index < 0 || count < 0) AfxThrowInvalidArgException();
    if (index > GetSize()) SetSize(index);
    items_.insert(items_.begin() + index, static_cast<std::size_t>(count), value);
  }
  void RemoveAt(int index, int count = 1) {
    if (index < 0 || count < 0 || index + count > GetSize()) AfxThrowInvalidArgException();
    items_.erase(items_.begin() + index, items_.begin() + index + count);
  }
  void RemoveAll() { items_.clear(); }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::size_t Checked(int index) const {
    if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<std::size_t>(index);
  }

  std::vector<T> items_;
};

class CStringArray : public CArray<CString> {};

// Non-owning pointers (references between model objects); the owner is elsewhere.
class CPtrArray : public CArray<void*, void*> {};

// An array that owns its elements (model objects). Add takes ownership; GetAt hands out
// plain pointers that stay valid while the element is in the array. RemoveAt and Release
// take the element out and hand it back; dropping the result destroys it.
template <class T>
class COwningArray {
 public:
  int GetSize() const { return static_cast<int>(items_.size()); }
  int GetCount() const { return GetSize(); }
  bool IsEmpty() const { return items_.empty(); }
  int GetUpperBound() const { return GetSize() - 1; }

  T* GetAt(int index) const { return items_[Checked(index)].get(); }
  T* operator[](int index) const { return GetAt(index); }

  // Takes ownership; returns the new index. A null pointer is stored as null.
  int Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return GetUpperBound();
  }
  // index may equal the size (append); beyond it throws.
  void InsertAt(int index, std::unique_ptr<T> item) {
    if (index < 0 || index > GetSize()) AfxThrowInvalidArgException();
    items_.insert(items_.begin() + index, std::move(item));
  }
  // Replaces the element at index and returns the previous one.
  std::unique_ptr<T> SetAt(int index, std::unique_ptr<T> item) {
    return std::exchange(items_[Checked(index)], std::move(item));
  }
  std::unique_ptr<T> RemoveAt(int index) { return Release(index); }
  std::unique_ptr<T> Release(int index) {
    auto item = std::move(items_[Checked(index)]);
    items_.erase(items_.begin() + index);
    return item;
  }
  void RemoveAll() { items_.clear(); }

  // Index of the element that is item, or -1.
  int IndexOf(const T* item) const {
    for (int item_idx = 0; item_idx < GetSize(); ++item_idx) {
      if (items_[static_cast<std::size_t>(item_idx)].get() == item) return item_idx;
    }
    return -1;
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::size_t Checked(int index) const {
    if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<std::size_t>(index);
  }

  std::vector<std::unique_ptr<T>> items_;
};

namespace pelmaris::core {

// A hash map that iterates in insertion order; replacing a value keeps the key's place.
template <class K, class V, class Hash = std::hash<K>>
class InsertionOrderedMap {
 public:
  using Entry = std::pair<const K, V>;

  InsertionOrderedMap() = default;
  InsertionOrderedMap(const InsertionOrderedMap& other) { *this = other; }
  InsertionOrderedMap& operator=(const InsertionOrderedMap& other) {
    if (this == &other) return *this;
    RemoveAll();
    for (const auto& [key, value] : other) SetAt(key, value);
    return *this;
  }
  InsertionOrderedMap(InsertionOrderedMap&&) noexcept = default;
  InsertionOrderedMap& operator=(InsertionOrderedMap&&) noexcept = default;

  int GetCount() const { return static_cast<int>(entries_.size()); }
  int GetSize() const { return GetCount(); }
  bool IsEmpty() const { return entries_.empty(); }

  bool Lookup(const K& key, V& value) const {
    auto found = index_.find(key);
    if (found == index_.end()) return false;
    value = found->second->second;
    return true;
  }
  // The value for key, or null when absent.
  const V* Find(const K& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &found->second->second;
  }
  V* Find(const K& key) { return const_cast<V*>(std::as_const(*this).Find(key)); }
  void SetAt(const K& key, const V& value) { (*this)[key] = value; }
  // Inserts a value-initialised entry when the key is absent.
  V& operator[](const K& key) {
    auto found = index_.find(key);
    if (found != index_.end()) return found->second->second;
    entries_.emplace_back(key, V{});
    index_.emplace(key, std::prev(entries_.end()));
    return entries_.back().second;
  }
  bool RemoveKey(const K& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return false;
    entries_.erase(found->second);
    index_.erase(found);
    return true;
  }
  void RemoveAll() {
    index_.clear();
    entries_.clear();
  }

  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::list<Entry> entries_;
  std::unordered_map<K, typename std::list<Entry>::iterator, Hash> index_;
};

}  // namespace pelmaris::core

// Keys compare exactly (case matters), as in MFC.
class CMapStringToString : public pelmaris::core::InsertionOrderedMap<CString, CString> {};
class CMapStringToPtr : public pelmaris::core::InsertionOrderedMap<CString, void*> {};
class CMapPtrToPtr : public pelmaris::core::InsertionOrderedMap<void*, void*> {};
