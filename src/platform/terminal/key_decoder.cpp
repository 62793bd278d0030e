#include "platform/terminal/key_decoder.h"

#include "pc/foreign_key.h"
#include "pc/pc_character_set.h"
#include "pc/pc_keyboard.h"
#include "shell/console.h"

namespace zudu {

namespace {

constexpr uint8_t escapeByte = 0x1B;
constexpr uint8_t bellByte = 0x07;
constexpr uint8_t deleteByte = 0x7F;

// The xterm modifier parameter is 1 plus a bit mask: 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta. The PC knows one modifier a key: Alt wins, then Ctrl, then Shift.
Key keyWithModifiers(const ExtendedKey& key, int modifierParameter) {
  const int mask = modifierParameter > 1 ? modifierParameter - 1 : 0;
  return extendedKeyWith(key, (mask & (2 | 8)) != 0, (mask & 4) != 0, (mask & 1) != 0);
}

// The key of CSI n ~ (VT220 style, also rxvt's CSI n ^ and @ finals).
ExtendedKey keyForTildeNumber(int number, bool& shifted) {
  shifted = false;
  switch (number) {
    case 1:
    case 7:
      return homeKey;
    case 2:
      return insertKey;
    case 3:
      return deleteKey;
    case 4:
    case 8:
      return endKey;
    case 5:
      return pageUpKey;
    case 6:
      return pageDownKey;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return functionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return functionKey(number - 11);
    case 23:
      return f11Key;
    case 24:
      return f12Key;
    default:
      break;
  }
  // rxvt and old xterm send Shift-F3 to Shift-F10 as F13 to F20.
  constexpr int shiftedFunctionKeys[][2] = {{25, 3}, {26, 4}, {28, 5}, {29, 6},
                                            {31, 7}, {32, 8}, {33, 9}, {34, 10}};
  for (const auto& entry : shiftedFunctionKeys) {
    if (entry[0] == number) {
      shifted = true;
      return functionKey(entry[1]);
    }
  }
  return noKey;
}

// The key of a cursor or function key final byte: CSI A or SS3 A alike.
ExtendedKey keyForFinalLetter(uint8_t finalByte) {
  switch (finalByte) {
    case 'A':
      return upKey;
    case 'B':
      return downKey;
    case 'C':
      return rightKey;
    case 'D':
      return leftKey;
    case 'H':
      return homeKey;
    case 'F':
      return endKey;
    case 'E':  // xterm's keypad 5 with NumLock off ("begin")
    case 'G':  // the Linux console's
      return keypadFiveKey;
    case 'P':
      return functionKey(1);
    case 'Q':
      return functionKey(2);
    case 'R':
      return functionKey(3);
    case 'S':
      return functionKey(4);
    default:
      return noKey;
  }
}

bool makeKey(const Key& key, TerminalEvent& event) {
  if (key.isEmpty()) return false;
  event = TerminalEvent();
  event.kind = TerminalEvent::Kind::key;
  event.key = key;
  return true;
}

bool isParameterByte(uint8_t byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
bool isIntermediateByte(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
bool isFinalByte(uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

uint16_t buttonBit(int buttonNumber) {
  switch (buttonNumber) {
    case 0:
      return leftButton;
    case 1:
      return middleButton;
    case 2:
      return rightButton;
    default:
      return 0;
  }
}

int16_t cellIndex(int countedFromOne) {
  if (countedFromOne < 1) return 0;
  if (countedFromOne > 10000) return 9999;
  return static_cast<int16_t>(countedFromOne - 1);
}

}  // namespace

bool KeyDecoder::push(uint8_t byte, Milliseconds now, TerminalEvent& event) {
  lastByteTime_ = now;
  switch (state_) {
    case State::ground:
      return pushInGround(byte, event);
    case State::escape:
      return pushAfterEscape(byte, event);
    case State::controlSequence:
      return pushInControlSequence(byte, event);
    case State::overlongSequence:
      if (isFinalByte(byte)) {
        state_ = State::ground;
        return false;
      }
      if (isParameterByte(byte) || isIntermediateByte(byte)) return false;
      return abandonSequence(byte, event);
    case State::linuxFunctionKey:
      state_ = State::ground;
      if (byte >= 'A' && byte <= 'E')
        return makeKey(Key::extended(functionKey(byte - 'A' + 1).plain), event);
      if (byte == escapeByte || byte < 0x20) return abandonSequence(byte, event);
      return false;
    case State::x10MouseReport:
      return pushInX10MouseReport(byte, event);
    case State::singleShift:
      return pushInSingleShift(byte, event);
    case State::controlString:
      stringHasContent_ = true;
      // BEL ends a control string, and so does ST (ESC backslash).
      if (byte == bellByte) state_ = State::ground;
      if (byte == escapeByte) state_ = State::controlStringEscape;
      return false;
    case State::controlStringEscape:
      if (byte == '\\') {  // ST, the string terminator ESC backslash
        state_ = State::ground;
        return false;
      }
      // Any other byte means the string was cut off by a new sequence.
      state_ = State::escape;
      return pushAfterEscape(byte, event);
    case State::utf8Character:
      return pushInUtf8Character(byte, event);
  }
  return false;
}

bool KeyDecoder::pushInGround(uint8_t byte, TerminalEvent& event) {
  if (byte == escapeByte) {
    state_ = State::escape;
    return false;
  }
  // Ctrl-@ (and Ctrl-Space) sends NUL, which the PC reports as 0,3.
  if (byte == 0) return makeKey(Key::extended(3), event);
  // Backspace sends DEL on nearly every terminal; the PC's Backspace is BS.
  if (byte == deleteByte) return makeKey(Key::ordinary(backspaceCode), event);
  if (byte < 0x80) return makeKey(Key::ordinary(byte), event);
  // The lead byte of a UTF-8 character says how many bytes follow (C0 and C1
  // only ever begin overlong forms, told apart once they are whole).
  altCharacter_ = false;
  if (byte >= 0xC0 && byte <= 0xDF) {
    codePoint_ = byte & 0x1Fu;
    continuationBytesLeft_ = 1;
    smallestCodePoint_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    codePoint_ = byte & 0x0Fu;
    continuationBytesLeft_ = 2;
    smallestCodePoint_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF7) {
    codePoint_ = byte & 0x07u;
    continuationBytesLeft_ = 3;
    smallestCodePoint_ = 0x10000;
  } else {
    // A stray continuation byte or a byte that begins nothing: from a
    // terminal that is not speaking UTF-8 (a Latin-1 xterm sends ø as F8),
    // still a key press.
    return makeKey(foreignKey(), event);
  }
  state_ = State::utf8Character;
  return false;
}

bool KeyDecoder::nextQueuedEvent(TerminalEvent& event) {
  if (!hasQueued_) return false;
  hasQueued_ = false;
  event = queued_;
  return true;
}

bool KeyDecoder::pushInUtf8Character(uint8_t byte, TerminalEvent& event) {
  if ((byte & 0xC0) != 0x80) {
    // The character was cut short (a terminal not speaking UTF-8 sends é as
    // E9 alone): a key of its own, and then the byte counts on its own.
    state_ = State::ground;
    TerminalEvent next;
    if (pushInGround(byte, next)) {
      queued_ = next;
      hasQueued_ = true;
    }
    return makeKey(foreignKey(), event);
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
  if (--continuationBytesLeft_ > 0) return false;
  state_ = State::ground;
  // Overlong forms, surrogates and code points beyond Unicode are no
  // characters, and Alt with a character has no PC code: keys all the same.
  const bool character = codePoint_ >= smallestCodePoint_ && codePoint_ <= 0x10FFFF &&
                         (codePoint_ < 0xD800 || codePoint_ > 0xDFFF);
  const uint8_t pcCharacter = character && !altCharacter_ ? pcCharacterForCodePoint(codePoint_) : 0;
  return makeKey(pcCharacter != 0 ? Key::ordinary(pcCharacter) : foreignKey(), event);
}

bool KeyDecoder::pushAfterEscape(uint8_t byte, TerminalEvent& event) {
  parameterCount_ = 0;
  switch (byte) {
    case '[':
      state_ = State::controlSequence;
      return false;
    case 'O':
      state_ = State::singleShift;
      return false;
    case 'P':  // DCS
    case ']':  // OSC
    case 'X':  // SOS
    case '^':  // PM
    case '_':  // APC
      state_ = State::controlString;
      stringIntroducer_ = byte;
      stringHasContent_ = false;
      return false;
    case escapeByte:
      // Esc pressed twice: the first is a key of its own, the second may
      // begin a sequence.
      return makeKey(Key::ordinary(escCode), event);
    default:
      state_ = State::ground;
      if (byte >= 0x80) {
        // Alt with a character beyond ASCII: the PC has no code for it, but
        // it is one key press.
        if (pushInGround(byte, event)) return true;
        altCharacter_ = state_ == State::utf8Character;
        return false;
      }
      return makeKey(altKey(byte), event);
  }
}

bool KeyDecoder::pushInControlSequence(uint8_t byte, TerminalEvent& event) {
  if (isParameterByte(byte) || isIntermediateByte(byte)) {
    if (parameterCount_ == maxParameterBytes) {
      state_ = State::overlongSequence;
      return false;
    }
    parameterBytes_[parameterCount_++] = static_cast<char>(byte);
    return false;
  }
  if (isFinalByte(byte)) {
    // ESC [ [ is the Linux console's prefix of F1 to F5.
    if (byte == '[' && parameterCount_ == 0) {
      state_ = State::linuxFunctionKey;
      return false;
    }
    // CSI M with no parameters is an old-style mouse report: three raw bytes
    // follow (button, column and row, each plus 32).
    if (byte == 'M' && parameterCount_ == 0) {
      state_ = State::x10MouseReport;
      x10Count_ = 0;
      return false;
    }
    state_ = State::ground;
    return finishControlSequence(byte, event);
  }
  return abandonSequence(byte, event);
}

bool KeyDecoder::pushInSingleShift(uint8_t byte, TerminalEvent& event) {
  // Some terminals put a modifier between SS3 and the final: SS3 5 P.
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    if (parameterCount_ == maxParameterBytes) {
      state_ = State::overlongSequence;
      return false;
    }
    parameterBytes_[parameterCount_++] = static_cast<char>(byte);
    return false;
  }
  if (byte == ' ' || isFinalByte(byte)) {
    state_ = State::ground;
    return finishSingleShift(byte, event);
  }
  return abandonSequence(byte, event);
}

bool KeyDecoder::pushInX10MouseReport(uint8_t byte, TerminalEvent& event) {
  // These three bytes are raw values, not characters: read them as they come.
  x10Bytes_[x10Count_++] = byte;
  if (x10Count_ < 3) return false;
  state_ = State::ground;
  const int buttonCode = x10Bytes_[0] - 32;
  const bool released = (buttonCode & 0x43) == 3;  // the old form says only "released"
  return finishMouseReport(buttonCode, x10Bytes_[1] - 32, x10Bytes_[2] - 32, released, event);
}

bool KeyDecoder::abandonSequence(uint8_t byte, TerminalEvent& event) {
  state_ = State::ground;
  return pushInGround(byte, event);
}

bool KeyDecoder::expire(Milliseconds now, TerminalEvent& event) {
  if (state_ == State::ground || now < deadline()) return false;
  const State unfinished = state_;
  state_ = State::ground;
  switch (unfinished) {
    case State::escape:
      return makeKey(Key::ordinary(escCode), event);
    case State::controlSequence:
      // ESC [ alone was Alt-[.
      return parameterCount_ == 0 && makeKey(altKey('['), event);
    case State::singleShift:
      return parameterCount_ == 0 && makeKey(altKey('O'), event);
    case State::controlString:
      return !stringHasContent_ && makeKey(altKey(stringIntroducer_), event);
    case State::utf8Character:
      return makeKey(foreignKey(), event);
    default:
      return false;  // cut short: dropped whole
  }
}

bool KeyDecoder::parseParameters() {
  numberCount_ = 0;
  privateMarker_ = 0;
  for (auto& given : numberGiven_) given = false;
  for (auto& number : numbers_) number = 0;
  int index = 0;
  if (parameterCount_ > 0 && (parameterBytes_[0] == '<' || parameterBytes_[0] == '?' ||
                              parameterBytes_[0] == '>' || parameterBytes_[0] == '=')) {
    privateMarker_ = parameterBytes_[0];
    index = 1;
  }
  if (index < parameterCount_) numberCount_ = 1;
  for (; index < parameterCount_; ++index) {
    const char byte = parameterBytes_[index];
    if (byte == ';') {
      if (numberCount_ == maxNumbers) return false;
      ++numberCount_;
    } else if (byte >= '0' && byte <= '9') {
      int& number = numbers_[numberCount_ - 1];
      if (number < 100000) number = number * 10 + (byte - '0');
      numberGiven_[numberCount_ - 1] = true;
    } else {
      return false;
    }
  }
  return true;
}

int KeyDecoder::parameter(int index, int defaultValue) const {
  return index < numberCount_ && numberGiven_[index] ? numbers_[index] : defaultValue;
}

bool KeyDecoder::finishControlSequence(uint8_t finalByte, TerminalEvent& event) {
  if (!parseParameters()) return false;  // intermediates or sub-parameters: no key we know

  if (privateMarker_ == '<') {
    // SGR mouse report: CSI < button ; column ; row M (press or motion) or m
    // (release).
    if ((finalByte != 'M' && finalByte != 'm') || numberCount_ != 3) return false;
    return finishMouseReport(parameter(0, 0), parameter(1, 1), parameter(2, 1), finalByte == 'm',
                             event);
  }
  if (privateMarker_ == '?') {
    // CSI ? ... c: the terminal's device attributes.
    if (finalByte != 'c') return false;
    event = TerminalEvent();
    event.kind = TerminalEvent::Kind::deviceAttributes;
    return true;
  }
  if (privateMarker_ != 0) return false;

  // CSI row ; column R: the cursor position report, while one is awaited.
  if (finalByte == 'R' && cursorQueryPending_ && numberCount_ == 2) {
    event = TerminalEvent();
    event.kind = TerminalEvent::Kind::cursorPosition;
    event.row = cellIndex(parameter(0, 1));
    event.column = cellIndex(parameter(1, 1));
    return true;
  }

  switch (finalByte) {
    case '~':
    case '^':    // rxvt: with Ctrl
    case '@': {  // rxvt: with Ctrl and Shift
      // CSI 200~ and CSI 201~ frame pasted text; the text itself comes as keys.
      bool shifted = false;
      const ExtendedKey key = keyForTildeNumber(parameter(0, 0), shifted);
      int modifiers = parameter(1, 1);
      if (finalByte == '^' || finalByte == '@') {
        modifiers = 5;
      } else if (shifted) {
        modifiers = 2;
      }
      return makeKey(keyWithModifiers(key, modifiers), event);
    }
    case 'Z':  // CBT, back tab: Shift-Tab
      return makeKey(Key::extended(15), event);
    case 'a':  // rxvt: Shift and the cursor keys
    case 'b':
    case 'c':
    case 'd':
      if (numberCount_ != 0) return false;
      return makeKey(
          keyWithModifiers(keyForFinalLetter(static_cast<uint8_t>(finalByte - 'a' + 'A')), 2),
          event);
    default:
      // CSI A to D, H, F, E and G and (xterm with modifiers) P to S: CSI 1 ; m A.
      if (numberCount_ > 2 || (numberCount_ >= 1 && parameter(0, 1) != 1)) return false;
      return makeKey(keyWithModifiers(keyForFinalLetter(finalByte), parameter(1, 1)), event);
  }
}

bool KeyDecoder::finishSingleShift(uint8_t finalByte, TerminalEvent& event) {
  if (!parseParameters()) return false;
  // The modifier is the last number: SS3 1 ; 5 P or SS3 5 P.
  const int modifiers = numberCount_ > 0 ? parameter(numberCount_ - 1, 1) : 1;
  const ExtendedKey key = keyForFinalLetter(finalByte);
  if (key.plain != 0) return makeKey(keyWithModifiers(key, modifiers), event);
  // The numeric keypad in application mode.
  if (finalByte >= 'p' && finalByte <= 'y') {
    return makeKey(Key::ordinary(static_cast<uint8_t>('0' + finalByte - 'p')), event);
  }
  constexpr struct {
    char finalByte;
    char character;
  } keypad[] = {{'M', '\r'}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
                {'n', '.'},  {'o', '/'}, {'X', '='}, {' ', ' '}, {'I', '\t'}};
  for (const auto& entry : keypad) {
    if (finalByte == static_cast<uint8_t>(entry.finalByte)) {
      return makeKey(Key::ordinary(static_cast<uint8_t>(entry.character)), event);
    }
  }
  return false;
}

bool KeyDecoder::finishMouseReport(int buttonCode, int column, int row, bool released,
                                   TerminalEvent& event) {
  const bool motion = (buttonCode & 32) != 0;
  const bool wheel = (buttonCode & 64) != 0;
  const int buttonNumber = buttonCode & 3;
  if (wheel) {
    // The wheel is neither a button nor a move on the PC's mouse.
  } else if (released) {
    // The old form does not say which button went up: then all did.
    mouseButtonsHeld_ =
        buttonNumber == 3 ? 0 : static_cast<uint16_t>(mouseButtonsHeld_ & ~buttonBit(buttonNumber));
  } else if (motion) {
    // A move says which button is dragged, or 3 for none: a release that
    // went astray is mended here.
    mouseButtonsHeld_ =
        buttonNumber == 3 ? 0 : static_cast<uint16_t>(mouseButtonsHeld_ | buttonBit(buttonNumber));
  } else {
    mouseButtonsHeld_ = static_cast<uint16_t>(mouseButtonsHeld_ | buttonBit(buttonNumber));
  }
  event = TerminalEvent();
  event.kind = TerminalEvent::Kind::mouse;
  event.column = cellIndex(column);
  event.row = cellIndex(row);
  event.buttons = mouseButtonsHeld_;
  return true;
}

}  // namespace zudu
