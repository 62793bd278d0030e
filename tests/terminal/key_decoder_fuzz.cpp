// Feeds the key decoder random bytes at random times, with and without a
// cursor query pending, and checks what a shell must be able to rely on:
// every key is a well-formed key text, every mouse report and cursor answer
// lies on a sane grid, and a settled decoder waits for nothing.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>

#include "platform/terminal/key_decoder.h"
#include "shell/console.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

void check(const zudu::TerminalEvent& event) {
  using Kind = zudu::TerminalEvent::Kind;
  switch (event.kind) {
    case Kind::key:
      if (event.key.length() == 1 && event.key.code() == 0) fail("a one-character key of code 0");
      if (event.key.length() == 2 && (event.key.code() != 0 || event.key.scanCode() == 0)) {
        fail("an extended key that is not 0 and a scan code");
      }
      if (event.key.length() == 0 || event.key.length() > 2) fail("a key of no or too many codes");
      break;
    case Kind::mouse:
    case Kind::cursorPosition:
      if (event.row < 0 || event.column < 0 || event.row > 9999 || event.column > 9999) {
        fail("a cell off any grid");
      }
      if ((event.buttons & ~(zudu::leftButton | zudu::rightButton | zudu::middleButton)) != 0) {
        fail("a button the PC does not have");
      }
      break;
    case Kind::deviceAttributes:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zudu::KeyDecoder decoder;
  zudu::Milliseconds now = 0;
  zudu::TerminalEvent event;
  for (size_t index = 0; index < size; ++index) {
    const uint8_t byte = data[index];
    // 0xF0 to 0xFF followed by a byte steer the run: a pause (which lets
    // the deadline pass) or a cursor query switched on or off.
    if (byte >= 0xFE && index + 1 < size) {
      const uint8_t argument = data[++index];
      if (byte == 0xFE) {
        now += argument;
        if (decoder.expire(now, event)) check(event);
      } else {
        decoder.setCursorQueryPending((argument & 1) != 0);
      }
      continue;
    }
    if (decoder.push(byte, now, event)) check(event);
    if (decoder.nextQueuedEvent(event)) check(event);
  }
  now += zudu::KeyDecoder::sequenceTimeout;
  if (decoder.expire(now, event)) check(event);
  if (decoder.isWaiting()) fail("still waiting after the deadline");
  return 0;
}
