#include "tavobj/platform/resource.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavobj/platform/icon.h"

struct ResourceModule {
  struct IconPair {
    HICON large_icon = nullptr;
    HICON small_icon = nullptr;
  };
  std::string name;
  std::map<UINT, std::string> strings;
  std::map<UINT, IconPair> icons;
};

namespace {

struct ResourceState {
  std::mutex mutex;
  std::vector<std::unique_ptr<ResourceModule>> modules;  // every module ever made, never freed
  std::vector<HMODULE> chain;
  HMODULE current = nullptr;
};

ResourceState& State() {
  static ResourceState* state = new ResourceState;  // outlives every static destructor
  return *state;
}

// A nearest-neighbour copy of `source` at another size, for a module that has only one image.
HICON ScaledCopy(HICON source, int width, int height) {
  if (!source || source->width <= 0 || source->height <= 0) return nullptr;
  if (source->width == width && source->height == height) return CopyIcon(source);
  std::vector<std::uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  std::vector<std::uint8_t> mask(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      size_t from = static_cast<size_t>(y * source->height / height) * source->width + x * source->width / width;
      size_t to = static_cast<size_t>(y) * width + x;
      std::memcpy(&bgra[to * 4], &source->bgra[from * 4], 4);
      mask[to] = source->and_mask[from];
    }
  }
  return CreateIconFromPixels(width, height, std::move(bgra), std::move(mask));
}

}  // namespace

HMODULE CreateResourceModule(const char* name) {
  ResourceState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.modules.push_back(std::make_unique<ResourceModule>());
  state.modules.back()->name = name ? name : "";
  return state.modules.back().get();
}

void AddStringResource(HMODULE module, UINT id, const char* text) {
  if (!module || !text) return;
  std::lock_guard<std::mutex> lock(State().mutex);
  module->strings[id] = text;
}

void AddIconResource(HMODULE module, UINT id, HICON large_icon, HICON small_icon) {
  if (!module) return;
  std::lock_guard<std::mutex> lock(State().mutex);
  auto& pair = module->icons[id];
  DestroyIcon(pair.large_icon);
  DestroyIcon(pair.small_icon);
  pair = {large_icon, small_icon};
}

const char* GetResourceModuleName(HMODULE module) { return module ? module->name.c_str() : ""; }

int LoadString(HMODULE module, UINT id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  if (!module) return 0;
  std::lock_guard<std::mutex> lock(State().mutex);
  auto found = module->strings.find(id);
  if (found == module->strings.end()) return 0;
  size_t copied = std::min(found->second.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, found->second.data(), copied);
  buffer[copied] = '\0';
  return static_cast<int>(copied);
}

HICON LoadIconImage(HMODULE module, int id, int width, int height) {
  if (!module || width <= 0 || height <= 0) return nullptr;
  std::lock_guard<std::mutex> lock(State().mutex);
  auto found = module->icons.find(static_cast<UINT>(id));
  if (found == module->icons.end()) return nullptr;
  const auto& pair = found->second;
  HICON best = (width <= kSmallIconSize && pair.small_icon) ? pair.small_icon : pair.large_icon;
  if (!best) best = pair.small_icon;
  return ScaledCopy(best, width, height);
}

HICON LoadIcon(HMODULE module, int id) {
  if (!module) return LoadStockIcon(id);
  return LoadIconImage(module, id, kLargeIconSize, kLargeIconSize);
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON:
    case SM_CYICON: return kLargeIconSize;
    case SM_CXSMICON:
    case SM_CYSMICON: return kSmallIconSize;
    default: return 0;
  }
}

HMODULE AfxGetResourceHandle() {
  ResourceState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.current;
}

void AfxSetResourceHandle(HMODULE module) {
  ResourceState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.current = module;
}

void AfxJoinExtensionChain(HMODULE module) {
  if (!module) return;
  ResourceState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (std::find(state.chain.begin(), state.chain.end(), module) != state.chain.end()) return;
  state.chain.push_back(module);
  if (!state.current) state.current = module;
}

int AfxLoadStringFromChain(UINT id, char* buffer, int size) {
  std::vector<HMODULE> chain;
  {
    ResourceState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    chain = state.chain;
  }
  for (HMODULE module : chain) {
    if (int copied = LoadString(module, id, buffer, size); copied > 0) return copied;
  }
  return 0;
}
