#include "util/version_resource.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/code_page.h"

namespace util {
namespace {

constexpr char kRootKey[] = "VS_VERSION_INFO";
constexpr std::uint16_t kTextValue = 1;

std::size_t AlignUp4(std::size_t offset) { return (offset + 3) & ~static_cast<std::size_t>(3); }

// One node of the tree, located inside the block: [start, end) is the whole node.
struct Node {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t value_start = 0;
  std::size_t value_length = 0;  // in bytes, inside the node
  std::size_t children = 0;      // offset of the first child
  bool text = false;
  std::string key;  // ASCII-folded; other characters as '?'
};

class VersionTree {
 public:
  explicit VersionTree(ByteSpan block) : block_(block) {
    // The two forms differ in where the root key starts: after a type word (wide) or not.
    wide_ = KeyAt(6, true) == kRootKey;
    if (!wide_ && KeyAt(4, false) != kRootKey) return;
    std::uint16_t length = 0;
    block_.ReadU16(0, &length);
    valid_ = ReadNode(0, std::min<std::size_t>(length, block_.size()), &root_) && root_.end == length;
  }

  bool valid() const { return valid_; }
  const Node& root() const { return root_; }
  bool wide() const { return wide_; }

  // The child of `parent` whose key is `key`.
  bool FindChild(const Node& parent, std::string_view key, Node* child) const {
    std::size_t at = parent.children;
    while (at + (wide_ ? 6 : 4) <= parent.end) {
      Node node;
      if (!ReadNode(at, parent.end, &node)) return false;
      if (node.key.size() == key.size()) {
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i) same = node.key[i] == platform::ToUpper(key[i]);
        if (same) {
          *child = node;
          return true;
        }
      }
      at = AlignUp4(node.end);
    }
    return false;
  }

 private:
  // The key that starts at `offset`, folded to upper case, up to its terminator or `limit`.
  std::string KeyAt(std::size_t offset, bool wide, std::size_t limit = SIZE_MAX, std::size_t* after = nullptr) const {
    std::string key;
    if (limit > block_.size()) limit = block_.size();
    std::size_t unit = wide ? 2 : 1;
    std::size_t at = offset;
    for (; at + unit <= limit; at += unit) {
      std::uint16_t c = 0;
      if (wide) {
        block_.ReadU16(at, &c);
      } else {
        std::uint8_t byte = 0;
        block_.ReadU8(at, &byte);
        c = byte;
      }
      if (c == 0) {
        if (after) *after = at + unit;
        return key;
      }
      key.push_back(c < 0x80 ? platform::ToUpper(static_cast<char>(c)) : '?');
    }
    if (after) *after = SIZE_MAX;  // no terminator inside the node
    return key;
  }

  // Reads the node at `start`, which must end at or before `limit`.
  bool ReadNode(std::size_t start, std::size_t limit, Node* node) const {
    std::uint16_t length = 0, value_length = 0, type = 0;
    const std::size_t header = wide_ ? 6 : 4;
    if (!block_.ReadU16(start, &length) || !block_.ReadU16(start + 2, &value_length)) return false;
    if (length < header || start + length > limit) return false;
    if (wide_ && !block_.ReadU16(start + 4, &type)) return false;
    node->start = start;
    node->end = start + length;
    std::size_t after_key = 0;
    node->key = KeyAt(start + header, wide_, node->end, &after_key);
    if (after_key == SIZE_MAX) return false;
    node->value_start = AlignUp4(after_key);
    node->text = wide_ ? type == kTextValue : false;
    std::size_t value_bytes = (wide_ && node->text) ? std::size_t{value_length} * 2 : value_length;
    if (node->value_start > node->end) {
      node->value_start = node->end;
      value_bytes = 0;
    }
    // Texts are cut at the node's end (some compilers count their length in bytes, not characters);
    // a binary value must fit.
    if (value_bytes > node->end - node->value_start) {
      if (!node->text && wide_) return false;
      value_bytes = node->end - node->value_start;
    }
    node->value_length = value_bytes;
    node->children = std::min(AlignUp4(node->value_start + value_bytes), node->end);
    return true;
  }

  ByteSpan block_;
  bool wide_ = false;
  bool valid_ = false;
  Node root_;
};

bool FindNode(const VersionTree& tree, const char* path, Node* found) {
  if (!tree.valid() || path == nullptr) return false;
  Node node = tree.root();
  std::string_view rest(path);
  while (!rest.empty()) {
    std::size_t separator = rest.find('\\');
    std::string_view key = rest.substr(0, separator);
    rest = separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);
    if (key.empty()) continue;
    Node child;
    if (!tree.FindChild(node, key, &child)) return false;
    node = child;
  }
  *found = node;
  return true;
}

}  // namespace

std::size_t VersionBlockLength(ByteSpan block) {
  VersionTree tree(block);
  return tree.valid() ? tree.root().end : 0;
}

bool QueryVersionValue(ByteSpan block, const char* path, ByteSpan* value) {
  VersionTree tree(block);
  Node node;
  if (!FindNode(tree, path, &node) || node.value_length == 0) return false;
  return block.Slice(node.value_start, node.value_length, value);
}

bool QueryVersionText(ByteSpan block, const char* path, std::string* text) {
  VersionTree tree(block);
  Node node;
  ByteSpan value;
  if (!FindNode(tree, path, &node) || node.value_length == 0 ||
      !block.Slice(node.value_start, node.value_length, &value)) {
    return false;
  }
  if (tree.wide()) {
    std::u16string wide;
    for (std::size_t at = 0; at + 2 <= value.size(); at += 2) {
      std::uint16_t unit = 0;
      value.ReadU16(at, &unit);
      if (unit == 0) break;
      wide.push_back(static_cast<char16_t>(unit));
    }
    if (wide.empty()) return false;
    *text = platform::WideToAnsi(wide);
  } else {
    const char* chars = reinterpret_cast<const char*>(value.data());
    std::size_t length = strnlen(chars, value.size());
    if (length == 0) return false;
    text->assign(chars, length);
  }
  return true;
}

}  // namespace util
