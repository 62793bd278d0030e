// Counted byte strings for a program that has no heap and no standard library.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zudu {

// A byte string of 0 to 255 characters in the PC's character set: a length and
// the bytes, compared by both. Appends that would pass the capacity are cut
// short, never written past the end. Only the length is initialised: a local
// text costs no clearing of 255 bytes, and a global one still lands in .bss.
class Text {
 public:
  static constexpr uint16_t capacity = 255;

  Text() = default;
  // From a NUL-terminated constant; longer ones are cut at the capacity. Not
  // explicit: texts are written as literals.
  Text(const char* characters);  // NOLINT(google-explicit-constructor)
  Text(const char* bytes, uint16_t count);
  // The one-character text of that code.
  static Text of(uint8_t character) { return Text(reinterpret_cast<const char*>(&character), 1); }

  uint16_t length() const { return length_; }
  bool isEmpty() const { return length_ == 0; }
  // Counted from 0; the caller keeps the index below length().
  uint8_t operator[](uint16_t index) const { return bytes_[index]; }
  uint8_t last() const { return bytes_[length_ - 1]; }
  const char* data() const { return reinterpret_cast<const char*>(bytes_); }

  void append(const Text& other);
  // A NUL-terminated constant, with no text made of it first.
  void append(const char* characters);
  // Not inlined: ZUDU.COM appends characters in many places.
  [[gnu::noinline]] void append(uint8_t character);
  void removeLast();
  void clear() { length_ = 0; }
  // The first count characters, or the whole text when it is shorter.
  Text first(uint16_t count) const;

  bool operator==(const Text& other) const;
  bool operator!=(const Text& other) const { return !(*this == other); }

 private:
  uint8_t length_ = 0;
  // Bytes past length_ are indeterminate; unsigned char copies them safely.
  uint8_t bytes_[capacity];
};

// What pollKey returns: nothing, one character (1 to 255) for an ordinary key,
// or code 0 and the scan code for an extended key.
class Key {
 public:
  Key() = default;
  static Key ordinary(uint8_t code) { return Key(1, code, 0); }
  static Key extended(uint8_t scanCode) { return Key(2, 0, scanCode); }

  uint8_t length() const { return length_; }
  bool isEmpty() const { return length_ == 0; }
  // The first code: the character, or 0 for an extended key.
  uint8_t code() const { return codes_[0]; }
  uint8_t scanCode() const { return codes_[1]; }
  // True for the one-character key of that code.
  bool is(uint8_t character) const { return length_ == 1 && codes_[0] == character; }

  bool operator==(const Key& other) const {
    return length_ == other.length_ && codes_[0] == other.codes_[0] && codes_[1] == other.codes_[1];
  }
  bool operator!=(const Key& other) const { return !(*this == other); }

 private:
  Key(uint8_t length, uint8_t first, uint8_t second) : length_(length), codes_{first, second} {}
  uint8_t length_ = 0;
  uint8_t codes_[2] = {};
};

// The control characters the shell acts on.
inline constexpr uint8_t backspaceCode = 8;
inline constexpr uint8_t enterCode = 13;
inline constexpr uint8_t escCode = 27;

}  // namespace zudu
