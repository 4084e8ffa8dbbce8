// CObList and CStringList: the framework's ordered lists, walked with POSITION values.
//
// A POSITION names one element; it stays valid until that element is removed. A null POSITION
// means "none" (past the end, or not found). The lists never own what their pointers point at:
// whoever fills a CObList decides who deletes the objects.
#ifndef TAVOBJ_PLATFORM_OBJECT_LIST_H_
#define TAVOBJ_PLATFORM_OBJECT_LIST_H_

#include <cstddef>

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/object.h"

struct ListNodeTag;
typedef ListNodeTag* POSITION;

namespace platform {

// A doubly linked list of values of T with the framework's POSITION interface.
template <typename T>
class PositionList {
 public:
  PositionList() = default;
  PositionList(const PositionList& other) { AddTail(other); }
  PositionList& operator=(const PositionList& other) {
    if (this != &other) {
      RemoveAll();
      AddTail(other);
    }
    return *this;
  }
  ~PositionList() { RemoveAll(); }

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }

  POSITION GetHeadPosition() const { return ToPosition(head_); }
  POSITION GetTailPosition() const { return ToPosition(tail_); }

  // The caller must ensure the list is not empty.
  T& GetHead() { return head_->value; }
  const T& GetHead() const { return head_->value; }
  T& GetTail() { return tail_->value; }
  const T& GetTail() const { return tail_->value; }

  // The element at `position`, then `position` moves to the next (or previous) element.
  T& GetNext(POSITION& position) { return Step(position, true); }
  const T& GetNext(POSITION& position) const { return const_cast<PositionList*>(this)->Step(position, true); }
  T& GetPrev(POSITION& position) { return Step(position, false); }
  const T& GetPrev(POSITION& position) const { return const_cast<PositionList*>(this)->Step(position, false); }

  T& GetAt(POSITION position) { return ToNode(position)->value; }
  const T& GetAt(POSITION position) const { return ToNode(position)->value; }
  void SetAt(POSITION position, const T& value) { ToNode(position)->value = value; }

  POSITION AddHead(const T& value) { return InsertBefore(GetHeadPosition(), value); }
  POSITION AddTail(const T& value) { return InsertAfter(GetTailPosition(), value); }
  void AddTail(const PositionList& other) {
    for (Node* node = other.head_; node; node = node->next) AddTail(node->value);
  }

  // Inserts before (after) `position`; a null position inserts at the head (tail).
  POSITION InsertBefore(POSITION position, const T& value) {
    Node* next = position ? ToNode(position) : head_;
    Node* prev = next ? next->prev : nullptr;
    return Link(prev, next, value);
  }
  POSITION InsertAfter(POSITION position, const T& value) {
    Node* prev = position ? ToNode(position) : tail_;
    Node* next = prev ? prev->next : head_;
    return Link(prev, next, value);
  }

  // The caller must ensure the list is not empty.
  T RemoveHead() {
    T value = head_->value;
    Unlink(head_);
    return value;
  }
  T RemoveTail() {
    T value = tail_->value;
    Unlink(tail_);
    return value;
  }
  void RemoveAt(POSITION position) { Unlink(ToNode(position)); }
  void RemoveAll() {
    while (head_) Unlink(head_);
  }

  // The first element equal to `value` after `start_after` (or from the head), or null.
  POSITION Find(const T& value, POSITION start_after = nullptr) const {
    Node* node = start_after ? ToNode(start_after)->next : head_;
    for (; node; node = node->next) {
      if (node->value == value) return ToPosition(node);
    }
    return nullptr;
  }
  // The element at zero-based `index`, or null when index is out of range.
  POSITION FindIndex(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    Node* node = head_;
    while (index-- > 0) node = node->next;
    return ToPosition(node);
  }

 private:
  struct Node {
    Node* prev;
    Node* next;
    T value;
  };

  static POSITION ToPosition(Node* node) { return reinterpret_cast<POSITION>(node); }
  static Node* ToNode(POSITION position) { return reinterpret_cast<Node*>(position); }

  T& Step(POSITION& position, bool forward) {
    Node* node = ToNode(position);
    position = ToPosition(forward ? node->next : node->prev);
    return node->value;
  }

  POSITION Link(Node* prev, Node* next, const T& value) {
    Node* node = new Node{prev, next, value};
    (prev ? prev->next : head_) = node;
    (next ? next->prev : tail_) = node;
    ++count_;
    return ToPosition(node);
  }

  void Unlink(Node* node) {
    (node->prev ? node->prev->next : head_) = node->next;
    (node->next ? node->next->prev : tail_) = node->prev;
    delete node;
    --count_;
  }

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};

}  // namespace platform

// A list of object pointers. Serialize writes the count and each object with its class tag, and
// reads them back as new objects that the caller then owns.
class CObList : public CObject, public platform::PositionList<CObject*> {
  DECLARE_SERIAL(CObList)
 public:
  CObList() = default;
  void Serialize(CArchive& archive) override;
};

// A list of strings. Serialize writes the count and each string.
class CStringList : public CObject, public platform::PositionList<CString> {
  DECLARE_SERIAL(CStringList)
 public:
  CStringList() = default;
  void Serialize(CArchive& archive) override;
};

#endif  // TAVOBJ_PLATFORM_OBJECT_LIST_H_
