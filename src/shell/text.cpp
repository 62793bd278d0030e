/*
 * Keeps a text as bytes and a count; characters past capacity are dropped without any sign to the
 * caller.
 */
#include "shell/text.h"

namespace zudu {

Text::Text(const char* characters) {
  while (characters[length_] != '\0' && length_ < capacity) {
    bytes_[length_] = static_cast<uint8_t>(characters[length_]);
    ++length_;
  }
}

// Stops at the count, not at a zero byte, so the source needs no terminator.
Text::Text(const char* bytes, uint16_t count) {
  while (length_ < count && length_ < capacity) {
    bytes_[length_] = static_cast<uint8_t>(bytes[length_]);
    ++length_;
  }
}

void Text::append(const Text& other) {
  for (uint16_t i = 0; i < other.length_; ++i) append(other[i]);
}

void Text::append(const char* characters) {
  while (*characters != '\0') append(static_cast<uint8_t>(*characters++));
}

void Text::append(uint8_t character) {
  if (length_ < capacity) bytes_[length_++] = character;
}

void Text::removeLast() {
  if (length_ > 0) --length_;
}

// A count past the end gives the whole text: first(2) of "C:\DOS" is "C:".
Text Text::first(uint16_t count) const {
  return Text(data(), count < length_ ? count : length_);
}

bool Text::operator==(const Text& other) const {
  // Trailing blanks count, so "DIR" and "DIR " differ.
  if (length_ != other.length_) return false;
  for (uint16_t i = 0; i < length_; ++i) {
    if (bytes_[i] != other.bytes_[i]) return false;
  }
  return true;
}

}  // namespace zudu
