// The key decoder against the bytes real terminals send: xterm and VTE (in
// both cursor-key modes), tmux, the Linux console, rxvt and PuTTY, macOS
// Terminal; with and without modifiers; whole, split byte by byte, and cut
// short.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/foreign_key.h"
#include "shell/console.h"

namespace zudu {
namespace {

// Long after any sequence's deadline.
constexpr Milliseconds muchLater = 10000;

// An extended key is the pair 0 and scan code, so ext(72), the Up key, is a different key from the
// ordinary character 72, 'H'.
Key ext(uint8_t scanCode) {
  return Key::extended(scanCode);
}
// The cast keeps a character above 127 from turning negative where char is signed.
Key key(char character) {
  return Key::ordinary(static_cast<uint8_t>(character));
}
// For codes better written as numbers: control keys such as 13, and characters of the PC's own set
// such as 0x82 for e acute.
Key code(uint8_t character) {
  return Key::ordinary(character);
}
// Expected wherever a character was typed that the PC has no code for. Taking it from foreignKey()
// keeps its actual value out of the table.
Key foreign() {
  return foreignKey();
}

// An extended key prints with its leading 0, as "0,72", and an ordinary one as its code alone, as
// "72", so the two never look alike in a comparison.
std::string describe(const Key& k) {
  if (k.length() == 2) return "0," + std::to_string(k.scanCode());
  return std::to_string(k.code());
}

// The brackets keep neighbours apart: Esc and then Up gives "[27][0,72]". No keys at all gives an
// empty string, which is what the cases for dropped sequences expect.
std::string describe(const std::vector<Key>& keys) {
  std::string all;
  for (const Key& k : keys) all += "[" + describe(k) + "]";
  return all;
}

// Feeds `bytes` with `gapMs` between bytes, then lets every deadline pass,
// and returns all the events.
std::vector<TerminalEvent> decodeAll(KeyDecoder& decoder, const std::string& bytes,
                                     Milliseconds gapMs = 0, Milliseconds start = 0) {
  std::vector<TerminalEvent> events;
  Milliseconds now = start;
  for (const char byte : bytes) {
    TerminalEvent event;
    // The cast hands the decoder 0 to 255 even where char is signed; the UTF-8 and X10 cases send
    // bytes above 127.
    if (decoder.push(static_cast<uint8_t>(byte), now, event)) events.push_back(event);
    // One byte can bring two events: the 'a' after a lone C3h ends the character cut short and is
    // a key itself. So the queue is asked after each push, whether or not push gave an event.
    if (decoder.nextQueuedEvent(event)) events.push_back(event);
    now += gapMs;
  }
  TerminalEvent event;
  // Settles what is still open when the bytes run out. A lone Esc becomes a key here, while
  // "\x1b[1;" gives nothing.
  if (decoder.expire(now + muchLater, event)) events.push_back(event);
  return events;
}

// Leaves out mouse, cursor and device reports and keeps the order of the keys. A case such as "sgr
// mouse report is no key" thus shows only that no key came of the report; other tests look at the
// report itself.
std::vector<Key> keysOf(const std::vector<TerminalEvent>& events) {
  std::vector<Key> keys;
  for (const TerminalEvent& event : events) {
    if (event.kind == TerminalEvent::Kind::key) keys.push_back(event.key);
  }
  return keys;
}

// The bytes are a std::string rather than a C string because Ctrl-Space sends a NUL, which would
// end a C string. An empty list of keys means that the input must be swallowed whole.
struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

// A hex escape in a literal takes in all the hex digits that follow it, so Esc and 'b' must be
// written as two strings joined: "\x1bb" would be a single escape. "\x1bz" can stay whole, since
// 'z' is no hex digit. Keep to this when adding cases.
const std::vector<KeyCase>& keyCases() {
  // Built once, at the first call, and then shared, so the whole and the split runs check the very
  // same cases and the reference returned stays valid.
  static const std::vector<KeyCase> cases = {
      // Ordinary keys and the control keys, which are keys like any other.
      {"letter", "a", {key('a')}},
      {"backspace sends DEL", "\x7f", {code(8)}},
      {"backspace sends BS", "\b", {code(8)}},
      {"enter", "\r", {code(13)}},
      {"tab", "\t", {code(9)}},
      {"ctrl-space sends NUL", std::string(1, '\0'), {ext(3)}},
      {"ctrl-c", "\x03", {code(3)}},
      {"ctrl-s", "\x13", {code(19)}},
      {"ctrl-z", "\x1a", {code(26)}},
      {"ctrl-backslash", "\x1c", {code(28)}},
      {"typed word", "dir", {key('d'), key('i'), key('r')}},

      // Cursor keys: CSI in normal mode, SS3 in application mode.
      {"xterm up", "\x1b[A", {ext(72)}},
      {"xterm down", "\x1b[B", {ext(80)}},
      {"xterm right", "\x1b[C", {ext(77)}},
      {"xterm left", "\x1b[D", {ext(75)}},
      {"xterm application up", "\x1bOA", {ext(72)}},
      {"xterm application left", "\x1bOD", {ext(75)}},
      {"xterm home", "\x1b[H", {ext(71)}},
      {"xterm end", "\x1b[F", {ext(79)}},
      {"xterm application home", "\x1bOH", {ext(71)}},
      {"xterm application end", "\x1bOF", {ext(79)}},
      {"tmux and linux home", "\x1b[1~", {ext(71)}},
      {"tmux and linux end", "\x1b[4~", {ext(79)}},
      {"rxvt home", "\x1b[7~", {ext(71)}},
      {"rxvt end", "\x1b[8~", {ext(79)}},
      {"insert", "\x1b[2~", {ext(82)}},
      {"delete", "\x1b[3~", {ext(83)}},
      {"page up", "\x1b[5~", {ext(73)}},
      {"page down", "\x1b[6~", {ext(81)}},

      // Function keys.
      {"xterm f1", "\x1bOP", {ext(59)}},
      {"xterm f2", "\x1bOQ", {ext(60)}},
      {"xterm f3", "\x1bOR", {ext(61)}},
      {"xterm f4", "\x1bOS", {ext(62)}},
      {"f5", "\x1b[15~", {ext(63)}},
      {"f6", "\x1b[17~", {ext(64)}},
      {"f7", "\x1b[18~", {ext(65)}},
      {"f8", "\x1b[19~", {ext(66)}},
      {"f9", "\x1b[20~", {ext(67)}},
      {"f10", "\x1b[21~", {ext(68)}},
      {"f11", "\x1b[23~", {ext(133)}},
      {"f12", "\x1b[24~", {ext(134)}},
      {"linux console f1", "\x1b[[A", {ext(59)}},
      {"linux console f5", "\x1b[[E", {ext(63)}},
      {"linux console keypad 5 without numlock", "\x1b[G", {ext(76)}},
      {"xterm keypad 5 without numlock", "\x1b[E", {ext(76)}},
      {"ctrl keypad 5", "\x1b[1;5E", {ext(143)}},
      {"putty f1", "\x1b[11~", {ext(59)}},
      {"putty f4", "\x1b[14~", {ext(62)}},
      {"shift-tab", "\x1b[Z", {ext(15)}},
      {"linux console shift-tab", "\x1b\t", {ext(15)}},

      // xterm's modifier parameter: 2 Shift, 3 Alt, 5 Ctrl, 6 Ctrl-Shift.
      {"shift-up is up", "\x1b[1;2A", {ext(72)}},
      {"alt-up", "\x1b[1;3A", {ext(152)}},
      {"ctrl-left", "\x1b[1;5D", {ext(115)}},
      {"ctrl-right", "\x1b[1;5C", {ext(116)}},
      {"ctrl-shift-right counts as ctrl", "\x1b[1;6C", {ext(116)}},
      {"ctrl-home", "\x1b[1;5H", {ext(119)}},
      {"ctrl-end", "\x1b[1;5F", {ext(117)}},
      {"alt-end", "\x1b[1;3F", {ext(159)}},
      {"ctrl-page-up", "\x1b[5;5~", {ext(132)}},
      {"ctrl-page-down", "\x1b[6;5~", {ext(118)}},
      {"ctrl-delete", "\x1b[3;5~", {ext(147)}},
      {"alt-insert", "\x1b[2;3~", {ext(162)}},
      {"shift-f1", "\x1b[1;2P", {ext(84)}},
      {"ctrl-f3 without a query pending", "\x1b[1;5R", {ext(96)}},
      {"alt-f4", "\x1b[1;3S", {ext(107)}},
      {"shift-f5", "\x1b[15;2~", {ext(88)}},
      {"ctrl-f10", "\x1b[21;5~", {ext(103)}},
      {"alt-f11", "\x1b[23;3~", {ext(139)}},
      {"ctrl-f12", "\x1b[24;5~", {ext(138)}},
      {"shift-f12", "\x1b[24;2~", {ext(136)}},
      {"meta counts as alt", "\x1b[1;9A", {ext(152)}},
      {"old xterm ss3 with modifier ctrl-f1", "\x1bO5P", {ext(94)}},
      {"ss3 with full modifier shift-f2", "\x1bO1;2Q", {ext(85)}},
      {"rxvt shift-f3 is f13", "\x1b[25~", {ext(86)}},
      {"rxvt shift-f10 is f20", "\x1b[34~", {ext(93)}},
      {"rxvt ctrl-delete", "\x1b[3^", {ext(147)}},
      {"rxvt shift-up", "\x1b[a", {ext(72)}},
      {"keypad enter in application mode", "\x1bOM", {code(13)}},
      {"keypad digit in application mode", "\x1bOq", {key('1')}},
      {"keypad minus in application mode", "\x1bOm", {key('-')}},

      // macOS Terminal: Option as Meta sends ESC and the key; Fn keys send
      // the xterm forms.
      {"macos option-b", std::string("\x1b") + "b", {ext(48)}},
      {"macos fn-left is home", "\x1b[H", {ext(71)}},
      {"macos forward delete", "\x1b[3~", {ext(83)}},
      {"macos shift-left", "\x1b[1;2D", {ext(75)}},

      // Alt and a key: ESC, then the key, gives the PC's Alt code.
      {"alt-a", std::string("\x1b") + "a", {ext(30)}},
      {"alt-shift-a", std::string("\x1b") + "A", {ext(30)}},
      {"alt-z", "\x1bz", {ext(44)}},
      {"alt-1", std::string("\x1b") + "1", {ext(120)}},
      {"alt-0", std::string("\x1b") + "0", {ext(129)}},
      {"alt-minus", "\x1b-", {ext(130)}},
      {"alt-equals", "\x1b=", {ext(131)}},
      {"alt-exclamation is alt-1", "\x1b!", {ext(120)}},
      {"alt-backspace", "\x1b\x7f", {ext(14)}},
      {"alt-enter", "\x1b\r", {ext(28)}},
      {"alt-space is a blank", "\x1b ", {key(' ')}},
      {"alt with a control key is nothing", "\x1b\x01", {}},
      {"lone esc", "\x1b", {code(27)}},
      {"esc esc", "\x1b\x1b", {code(27), code(27)}},
      {"esc then up", "\x1b\x1b[A", {code(27), ext(72)}},
      {"alt-[ alone", "\x1b[", {ext(26)}},
      {"alt-shift-o alone", "\x1bO", {ext(24)}},
      {"alt-] alone", "\x1b]", {ext(27)}},
      {"alt-p alone", "\x1bP", {ext(25)}},

      // Dropped whole: never a stray "[A" in the line.
      {"bracketed paste", "\x1b[200~hi\x1b[201~", {key('h'), key('i')}},
      {"unknown tilde key", "x\x1b[99~y", {key('x'), key('y')}},
      {"unknown final", "x\x1b[1;5Xy", {key('x'), key('y')}},
      {"cursor-up with a count", "x\x1b[2Ay", {key('x'), key('y')}},
      {"intermediate bytes", "x\x1b[?1;2$yz", {key('x'), key('z')}},
      {"secondary device attributes", "x\x1b[>0;276;0cy", {key('x'), key('y')}},
      {"device attributes are no key", "x\x1b[?62;22cy", {key('x'), key('y')}},
      {"focus in and out", "\x1b[I\x1b[O", {}},
      {"sub-parameters", "x\x1b[1:2Ay", {key('x'), key('y')}},
      {"cursor report without a query", "x\x1b[12;40Ry", {key('x'), key('y')}},
      {"osc ended by bel", std::string("\x1b]11;rgb:0000/0000/0000\x07") + "a", {key('a')}},
      {"osc ended by st", "\x1b]0;title\x1b\\a", {key('a')}},
      {"dcs reply", "\x1bP1$r0m\x1b\\b", {key('b')}},
      {"overlong sequence", "\x1b[" + std::string(100, '1') + "Ab", {key('b')}},
      {"sequence cut short", "\x1b[1;", {}},
      {"sequence cut short by enter", "\x1b[1\r", {code(13)}},
      {"sequence cut short by a new one", "\x1b[1;\x1b[B", {ext(80)}},
      {"linux function prefix with junk", "\x1b[[Zq", {key('q')}},
      {"x10 mouse report is no key", std::string("\x1b[M") + " *%" + "q", {key('q')}},
      {"sgr mouse report is no key", "\x1b[<0;10;5Mq", {key('q')}},

      // Beyond ASCII: the PC's character, or a key the PC has no code for
      // (which the line editor drops), never nothing: each was a key press.
      {"e acute", "\xc3\xa9", {code(0x82)}},
      {"u umlaut", "\xc3\xbc", {code(0x81)}},
      {"pound sign", "\xc2\xa3", {code(0x9c)}},
      {"light shade", "\xe2\x96\x91", {code(0xb0)}},
      {"greek beta as sharp s", "\xce\xb2", {code(0xe1)}},
      {"euro sign has no pc character", "\xe2\x82\xac", {foreign()}},
      {"xterm's alt-x is o slash", "\xc3\xb8", {foreign()}},
      {"xterm's alt-c is a tilde", "\xc3\xa3", {foreign()}},
      {"xterm's alt-p is eth", "\xc3\xb0", {foreign()}},
      {"xterm's alt-u is o tilde", "\xc3\xb5", {foreign()}},
      {"emoji", "\xf0\x9f\x98\x80", {foreign()}},
      {"two in a row", std::string("\xc3\xb8\xe2\x82\xac") + "a", {foreign(), foreign(), key('a')}},
      {"invalid byte", std::string("\xff") + "a", {foreign(), key('a')}},
      {"latin-1 o slash is a byte that begins nothing", "\xf8", {foreign()}},
      {"overlong utf-8 slash", std::string("\xc0\xaf") + "a", {foreign(), key('a')}},
      {"beyond unicode", std::string("\xf5\x80\x80\x80") + "a", {foreign(), key('a')}},
      {"surrogate", std::string("\xed\xa0\x80") + "a", {foreign(), key('a')}},
      {"lead byte cut short", std::string("\xc3") + "a", {foreign(), key('a')}},
      {"latin-1 e acute alone", "\xe9", {foreign()}},
      {"lead byte cut short by a sequence", "\xe9\x1b[A", {foreign(), ext(72)}},
      {"lead byte cut short by another", "\xe9\xc3\xa9", {foreign(), code(0x82)}},
      {"stray continuation byte", std::string("\x80") + "a", {foreign(), key('a')}},
      {"alt with non-ascii", std::string("\x1b\xc3\xa9") + "a", {foreign(), key('a')}},
      {"alt with a stray byte", std::string("\x1b\xff") + "a", {foreign(), key('a')}},
  };
  return cases;
}

// All the bytes of a case come at time 0, so no deadline can pass between them; only the expire at
// the end of decodeAll settles what is left.
TEST(KeyDecoder, DecodesRealTerminalSequences) {
  for (const KeyCase& c : keyCases()) {
    SCOPED_TRACE(c.name);
    // A new decoder for each case, so that a sequence left open by one cannot change the next.
    KeyDecoder decoder;
    // Compared as text, so a failure shows both lists of keys in readable form.
    EXPECT_EQ(describe(keysOf(decodeAll(decoder, c.bytes))), describe(c.keys));
  }
}

TEST(KeyDecoder, DecodesSequencesSplitOverReadsTheSame) {
  // Each byte in a read of its own, 10 ms apart: well inside the deadline,
  // as over a slow link.
  for (const KeyCase& c : keyCases()) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    // The overlong case has 104 bytes and so takes over a second at this pace, yet it must still
    // be dropped as one sequence, because each byte sets the deadline anew.
    EXPECT_EQ(describe(keysOf(decodeAll(decoder, c.bytes, 10))), describe(c.keys));
  }
}

// An Esc may be a key or the start of a sequence, so push can give no event for it yet; only time
// decides.
TEST(KeyDecoder, TellsALoneEscFromASequenceByItsDeadline) {
  KeyDecoder decoder;
  TerminalEvent event;
  EXPECT_FALSE(decoder.push(0x1b, 1000, event));
  ASSERT_TRUE(decoder.isWaiting());
  // The deadline is the time of the byte plus the timeout, here 1000 + 50.
  EXPECT_EQ(decoder.deadline(), 1000 + KeyDecoder::sequenceTimeout);
  EXPECT_FALSE(decoder.expire(1049, event)) << "settled before the deadline";
  // The deadline itself already counts as passed: nothing at 1049, the key at 1050. Both times are
  // written out, so a change of sequenceTimeout must change them too.
  ASSERT_TRUE(decoder.expire(1050, event));
  EXPECT_EQ(event.key, Key::ordinary(27));
  // With the Esc delivered there is no deadline left for a caller to wait for.
  EXPECT_FALSE(decoder.isWaiting());

  // The next letter, after the deadline, is a letter of its own.
  ASSERT_TRUE(decoder.push('a', 1100, event));
  // Had the Esc still been open, this would be Alt-A, as in the next test.
  EXPECT_EQ(event.key, Key::ordinary('a'));
}

TEST(KeyDecoder, EscAndALetterWithinTheDeadlineIsAlt) {
  KeyDecoder decoder;
  TerminalEvent event;
  EXPECT_FALSE(decoder.push(0x1b, 1000, event));
  // Asking too early, at 1030 with the deadline at 1050, must leave the Esc pending, or the 'a'
  // that follows could not join it.
  EXPECT_FALSE(decoder.expire(1030, event));
  ASSERT_TRUE(decoder.push('a', 1030, event));
  EXPECT_EQ(event.key, Key::extended(30));
}

TEST(KeyDecoder, TheDeadlineRunsFromTheLastByte) {
  // A sequence arriving slowly, each byte within the timeout of the one
  // before, is still one key.
  KeyDecoder decoder;
  TerminalEvent event;
  decoder.push(0x1b, 0, event);
  decoder.push('[', 40, event);
  decoder.push('1', 80, event);
  decoder.push('5', 120, event);
  // The last byte came at 120, so the deadline is now 170. Counted from the Esc it would have been
  // 50, and the sequence would have been given up long ago.
  EXPECT_FALSE(decoder.expire(160, event));
  ASSERT_TRUE(decoder.push('~', 160, event));
  // CSI 15~ is F5, scan code 63.
  EXPECT_EQ(event.key, Key::extended(63));
}

// A cursor answer and a modified F3 can be the very same bytes, so only the pending flag can tell
// them apart. One decoder serves all three steps, which also shows that the flag stays set after
// an answer until it is switched off.
TEST(KeyDecoder, ReadsCursorReportsOnlyWhileAQueryIsPending) {
  KeyDecoder decoder;
  decoder.setCursorQueryPending(true);
  std::vector<TerminalEvent> events = decodeAll(decoder, "\x1b[12;40R");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TerminalEvent::Kind::cursorPosition);
  // The terminal counts rows and columns from 1, the event from 0: 12;40 becomes 11 and 39.
  EXPECT_EQ(events[0].row, 11);
  EXPECT_EQ(events[0].column, 39);

  // The same form as Ctrl-F3: an answer while one is awaited.
  events = decodeAll(decoder, "\x1b[1;5R");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TerminalEvent::Kind::cursorPosition);
  EXPECT_EQ(events[0].row, 0);
  EXPECT_EQ(events[0].column, 4);

  decoder.setCursorQueryPending(false);
  // The clock of decodeAll starts again at 0 on a decoder already used. That does no harm here,
  // since the calls before left no sequence open.
  events = decodeAll(decoder, "\x1b[1;5R");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TerminalEvent::Kind::key);
  // Read as a key, the 5 is the modifier for Ctrl instead of a column, which gives Ctrl-F3, scan
  // code 96.
  EXPECT_EQ(events[0].key, Key::extended(96));
}

// The key table shows only that such an answer gives no key. Here it must give exactly one event,
// whatever the number of parameters, one or two.
TEST(KeyDecoder, ReportsDeviceAttributes) {
  for (const char* answer : {"\x1b[?62;22c", "\x1b[?6c", "\x1b[?1;2c"}) {
    SCOPED_TRACE(answer);
    KeyDecoder decoder;
    const std::vector<TerminalEvent> events = decodeAll(decoder, answer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TerminalEvent::Kind::deviceAttributes);
  }
}

// X10 reports send each value as one byte with 32 added, which keeps it clear of the control
// characters; cells count from 1. Button 0 at column 10, row 5 gives 32, 42, 37, the " *%" of the
// key table. A byte ends at 255, so column and row can go no higher than 223.
std::string x10Report(int button, int column, int row) {
  return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(32 + column) +
         static_cast<char>(32 + row);
}

// The bytes may hold several reports, because the buttons held at the end depend on the presses
// and releases before.
struct MouseCase {
  const char* name;
  std::string bytes;
  // Of the last report: the cell, counted from 0, and the buttons held.
  int row;
  int column;
  uint16_t buttons;
};

TEST(KeyDecoder, DecodesMouseReportsInBothEncodings) {
  // SGR reports give button, column, row, so "0;10;5" is row 4, column 9 from 0; a final M is a
  // press or motion, a final m a release. In the button number 32 marks motion, 3 no button, 4
  // Shift, 16 Ctrl and 64 the wheel: 35 is motion with nothing held, 20 a left press with Shift
  // and Ctrl. An X10 release is a plain 3 and does not name the button.
  const std::vector<MouseCase> cases = {
      {"sgr left press", "\x1b[<0;10;5M", 4, 9, leftButton},
      {"sgr left release", "\x1b[<0;10;5M\x1b[<0;10;5m", 4, 9, 0},
      {"sgr middle press", "\x1b[<1;1;1M", 0, 0, middleButton},
      {"sgr right press", "\x1b[<2;80;25M", 24, 79, rightButton},
      {"sgr two buttons", "\x1b[<0;3;3M\x1b[<2;3;3M", 2, 2, leftButton | rightButton},
      {"sgr one of two released", "\x1b[<0;3;3M\x1b[<2;3;3M\x1b[<0;3;3m", 2, 2, rightButton},
      {"sgr motion, no button", "\x1b[<35;20;3M", 2, 19, 0},
      {"sgr drag with left", "\x1b[<32;21;3M", 2, 20, leftButton},
      {"sgr motion mends a lost release", "\x1b[<0;3;3M\x1b[<35;4;3M", 2, 3, 0},
      {"sgr press with shift and ctrl", "\x1b[<20;7;8M", 7, 6, leftButton},
      {"sgr wheel is no button", "\x1b[<64;5;6M", 5, 4, 0},
      {"sgr large terminal", "\x1b[<35;300;120M", 119, 299, 0},
      {"x10 left press", x10Report(0, 10, 5), 4, 9, leftButton},
      {"x10 release", x10Report(0, 10, 5) + x10Report(3, 10, 5), 4, 9, 0},
      {"x10 right press", x10Report(2, 1, 1), 0, 0, rightButton},
      {"x10 motion, no button", x10Report(35, 40, 12), 11, 39, 0},
      {"x10 raw bytes above 127", x10Report(0, 200, 100), 99, 199, leftButton},
      {"x10 wheel", x10Report(64, 2, 2), 1, 1, 0},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The decoder remembers which buttons are down, so each case needs one of its own.
    KeyDecoder decoder;
    const std::vector<TerminalEvent> events = decodeAll(decoder, c.bytes);
    // Must stop the test on failure, since back() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    // Holds for the earlier reports too, so no byte of a report may slip through as a key.
    for (const TerminalEvent& event : events) EXPECT_EQ(event.kind, TerminalEvent::Kind::mouse);
    EXPECT_EQ(events.back().row, c.row);
    EXPECT_EQ(events.back().column, c.column);
    // Left pressed, right pressed, left released must leave just the right button. A motion report
    // with no button clears a left press whose release never came.
    EXPECT_EQ(events.back().buttons, c.buttons);
  }
}

// The first input lacks its row and final letter, the second the last of its three bytes.
TEST(KeyDecoder, MouseReportsCutShortAreDropped) {
  for (const std::string& bytes : {std::string("\x1b[<0;10"), std::string("\x1b[M !")}) {
    KeyDecoder decoder;
    // All events are checked, not just keys: once the deadline has passed, neither a report with a
    // made-up cell nor the bytes read so far may come out.
    EXPECT_TRUE(decodeAll(decoder, bytes).empty());
  }
}

}  // namespace
}  // namespace zudu
