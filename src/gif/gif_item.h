#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_stream.h"

namespace quillon {

class TGIFImage;

// GIF versions a document needs: 1 writes "87a", 2 writes "89a".
inline constexpr int kGIF87a = 1;
inline constexpr int kGIF89a = 2;

// Anything that is written as a block of a GIF file. It knows its owning document.
class TGIFItem {
 public:
  explicit TGIFItem(TGIFImage* document) : document_(document) {}
  virtual ~TGIFItem() = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  TGIFImage* Document() const { return document_; }
  virtual int RequiredVersion() const { return kGIF87a; }
  // Forwards to the document's warning handler (severity 1); dropped without a document.
  void ReportWarning(const std::string& message) const;
  virtual void SaveToStream(TStream& stream) = 0;

 private:
  TGIFImage* document_;
};

// An ordered list of owned items. Destroying a member through the list unlinks it first; an item
// that is destroyed elsewhere unlinks itself through Remove.
template <class T>
class TGIFList {
 public:
  explicit TGIFList(TGIFImage* document) : document_(document) {}
  ~TGIFList() { Reset(); }
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;

  TGIFImage* Document() const { return document_; }
  int Count() const { return int(members_.size()); }
  T* operator[](int index) const { return members_.at(size_t(index)); }
  T* Items(int index) const { return members_.at(size_t(index)); }
  int IndexOf(const T* item) const {
    auto it = std::find(members_.begin(), members_.end(), item);
    return it == members_.end() ? -1 : int(it - members_.begin());
  }
  auto begin() const { return members_.begin(); }
  auto end() const { return members_.end(); }

  // Takes ownership and returns the new member's index.
  int Append(std::unique_ptr<T> item) {
    members_.push_back(item.release());
    return Count() - 1;
  }
  // Unlinks without destroying and hands the item back; nothing when it is not a member.
  std::unique_ptr<T> Remove(T* item) {
    const int index = IndexOf(item);
    if (index < 0) return nullptr;
    members_.erase(members_.begin() + index);
    return std::unique_ptr<T>(item);
  }
  // Unlinks, then destroys.
  void DeleteAt(int index) {
    T* item = Items(index);
    members_.erase(members_.begin() + index);
    delete item;
  }
  void Reset() {
    while (!members_.empty()) DeleteAt(0);
  }
  // Each member's SaveToStream in list order.
  void SaveToStream(TStream& stream) const {
    for (T* item : members_) item->SaveToStream(stream);
  }

 private:
  TGIFImage* document_;
  std::vector<T*> members_;
};

}  // namespace quillon
