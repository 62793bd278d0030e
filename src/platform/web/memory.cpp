// The memory routines clang calls even in freestanding code; a module for
// wasm32 without bulk memory has no others.
#include <stddef.h>

extern "C" {

void* memmove(void* destination, const void* source, size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  if (to < from) {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    // The destination overlaps the end of the source: copy backwards.
    for (size_t i = count; i > 0; --i) to[i - 1] = from[i - 1];
  }
  return destination;
}

void* memcpy(void* destination, const void* source, size_t count) {
  return memmove(destination, source, count);
}

void* memset(void* destination, int byte, size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  for (size_t i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(byte);
  return destination;
}

int memcmp(const void* first, const void* second, size_t count) {
  const auto* a = static_cast<const unsigned char*>(first);
  const auto* b = static_cast<const unsigned char*>(second);
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] - b[i];
  }
  return 0;
}

}  // extern "C"
