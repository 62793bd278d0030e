// Turns the bytes a terminal sends into what a PC keyboard and mouse driver
// would have reported: key texts, mouse reports and the answers to the
// queries the console sends. It is a push decoder: it is fed one byte at a
// time with the time it was read and says when an event is complete, so it
// never blocks in the middle of a sequence and a sequence split over several
// reads comes out whole.
#pragma once

#include <stdint.h>

#include "shell/text.h"

namespace zudu {

// Milliseconds on a monotonic clock.
using Milliseconds = int64_t;

struct TerminalEvent {
  enum class Kind : uint8_t {
    key,
    // A mouse report: row, column and the buttons held after it.
    mouse,
    // The answer to CSI 6n: the cursor's row and column.
    cursorPosition,
    // The answer to CSI c (primary device attributes); it follows the answer
    // to every query sent before it.
    deviceAttributes,
  };

  Kind kind = Kind::key;
  Key key;
  // Counted from 0 at the top left.
  int16_t row = 0;
  int16_t column = 0;
  // Bit mask of leftButton, rightButton and middleButton.
  uint16_t buttons = 0;
};

class KeyDecoder {
 public:
  // How long a lone Esc, or a sequence that stops half-way, waits for its
  // next byte before it is settled. Terminals send a whole sequence at once;
  // a person typing Esc and then a letter takes far longer.
  static constexpr Milliseconds sequenceTimeout = 50;

  // Takes one byte, read at `now`. Returns true and fills `event` when the
  // byte completes one; false when it was swallowed or more bytes are needed.
  bool push(uint8_t byte, Milliseconds now, TerminalEvent& event);
  // A byte that cuts a character short completes two events: the key of the
  // broken character, which push returns, and the byte's own, which waits
  // here. Call it after each push that returned true.
  bool nextQueuedEvent(TerminalEvent& event);

  // True while a sequence is unfinished and waits for more bytes.
  bool isWaiting() const { return state_ != State::ground; }
  // When isWaiting(): the time from which expire() settles the sequence.
  Milliseconds deadline() const { return lastByteTime_ + sequenceTimeout; }
  // Settles an unfinished sequence whose deadline has passed: a lone Esc is
  // the Esc key, ESC and a byte that starts a sequence is the Alt key of that
  // byte, a character cut short is a key the PC has no code for, anything
  // else cut short is dropped. Call it only when no byte is
  // waiting to be read. Returns true and fills `event` when that gives a key.
  bool expire(Milliseconds now, TerminalEvent& event);

  // While a CSI 6n query is outstanding, CSI row;column R is its answer;
  // otherwise the same bytes are a function key with modifiers (xterm's
  // Ctrl-F3 is CSI 1;5R).
  void setCursorQueryPending(bool pending) { cursorQueryPending_ = pending; }

 private:
  enum class State : uint8_t {
    ground,
    escape,               // after ESC
    controlSequence,      // after CSI (ESC [), collecting parameters
    overlongSequence,     // a CSI too long to keep: dropped up to its final byte
    linuxFunctionKey,     // after ESC [ [: the Linux console's F1 to F5
    x10MouseReport,       // after CSI M: three raw bytes follow
    singleShift,          // after SS3 (ESC O)
    controlString,        // after ESC P, ESC ], ESC X, ESC ^ or ESC _: up to BEL or ST
    controlStringEscape,  // ESC inside a control string: ST if a backslash follows
    utf8Character,        // inside a multi-byte UTF-8 character
  };

  bool pushInGround(uint8_t byte, TerminalEvent& event);
  bool pushAfterEscape(uint8_t byte, TerminalEvent& event);
  bool pushInControlSequence(uint8_t byte, TerminalEvent& event);
  bool pushInSingleShift(uint8_t byte, TerminalEvent& event);
  bool pushInX10MouseReport(uint8_t byte, TerminalEvent& event);
  bool pushInUtf8Character(uint8_t byte, TerminalEvent& event);
  // Leaves an unfinished sequence for a byte that cannot belong to it; the
  // byte then counts as if it came on its own.
  bool abandonSequence(uint8_t byte, TerminalEvent& event);

  bool finishControlSequence(uint8_t finalByte, TerminalEvent& event);
  bool finishSingleShift(uint8_t finalByte, TerminalEvent& event);
  bool finishMouseReport(int buttonCode, int column, int row, bool released, TerminalEvent& event);
  // Reads the numbers of the collected parameters into numbers_; false when
  // they hold anything but digits and semicolons.
  bool parseParameters();
  int parameter(int index, int defaultValue) const;

  State state_ = State::ground;
  Milliseconds lastByteTime_ = 0;
  bool cursorQueryPending_ = false;

  // The parameter and intermediate bytes of the sequence being collected.
  static constexpr int maxParameterBytes = 32;
  char parameterBytes_[maxParameterBytes] = {};
  int parameterCount_ = 0;
  // What introduced the control string, for an Alt key when nothing follows.
  uint8_t stringIntroducer_ = 0;
  bool stringHasContent_ = false;
  // The bytes of an old-style mouse report collected so far.
  uint8_t x10Bytes_[3] = {};
  int x10Count_ = 0;
  // The UTF-8 character being collected.
  uint32_t codePoint_ = 0;
  int continuationBytesLeft_ = 0;
  uint32_t smallestCodePoint_ = 0;
  // The character came after ESC: Alt and a key the PC has no Alt code for.
  bool altCharacter_ = false;
  // The second event of a byte that cut a character short.
  TerminalEvent queued_;
  bool hasQueued_ = false;

  static constexpr int maxNumbers = 4;
  int numbers_[maxNumbers] = {};
  bool numberGiven_[maxNumbers] = {};
  int numberCount_ = 0;
  // '<', '?', '>' or '=' when the parameters begin with one; 0 otherwise.
  char privateMarker_ = 0;

  // The buttons held, as the mouse reports so far have told.
  uint16_t mouseButtonsHeld_ = 0;
};

}  // namespace zudu
