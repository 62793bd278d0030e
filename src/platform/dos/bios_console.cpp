#include "platform/dos/bios_console.h"

#include "pc/pc_clock.h"
#include "pc/teletype.h"
#include "platform/dos/real_mode.h"

namespace zudu::dos {

namespace {

// Light grey on black, for every character written, cleared or scrolled in.
constexpr uint8_t normalAttribute = 0x07;
// Start line 15 after end line 0: no cursor lines are drawn.
constexpr uint16_t hiddenCursorShape = 0x0f00;
// The BIOS data area: the columns of the text mode (a word), the display
// page shown, the clock tick count (about 18.2 a second), and on an EGA or
// later the number of the last row.
constexpr uint16_t biosDataSegment = 0x0040;
constexpr uint16_t columnsOffset = 0x004a;
constexpr uint16_t activePageOffset = 0x0062;
constexpr uint16_t tickCountOffset = 0x006c;
constexpr uint16_t lastRowOffset = 0x0084;

// The screen of the PC, which the teletype writes on; one per PC, so kept
// here rather than in the console object, where every call would carry it.
// The BIOS teletype (INT 10h 0Eh) is not used: it keeps the attribute of the
// cell it writes into and scrolls in the attribute found at the cursor,
// while the decoy writes everything in 07h, and BIOSes differ on a cursor
// parked off the screen.
class BiosScreen final : public TeletypeScreen {
 public:
  void putCell(int16_t row, int16_t column, uint8_t character) override {
    moveCursor(row, column);
    // INT 10h 09h: write a character and attribute at the cursor, which
    // stays.
    interrupt(int10h, withHigh(0x09, character), page | normalAttribute, 1);
  }
  void scrollUp() override { scroll(1); }
  void moveCursor(int16_t row, int16_t column) override {
    // INT 10h 02h: set the cursor position on the page shown, with no range
    // test. A position off the screen leaves the hardware cursor out of
    // sight.
    interrupt(int10h, 0x0200, page, 0,
              withHigh(static_cast<uint8_t>(row), static_cast<uint8_t>(column)));
  }

  // INT 10h 06h: scroll the page shown up, from the top left corner (CX) to
  // the lower right one (DX), blanking in attribute 07h; 0 rows blanks all.
  void scroll(uint8_t rows) {
    interrupt(int10h, withHigh(0x06, rows), withHigh(normalAttribute, 0), 0,
              withHigh(static_cast<uint8_t>(teletype.rowCount() - 1),
                       static_cast<uint8_t>(teletype.columnCount() - 1)));
  }
  // INT 10h 03h: the cursor position, row in DH and column in DL. Read at
  // each operation: the interpreter run for VER moves the cursor too.
  void readCursor() {
    const Registers cursor = interrupt(int10h, 0x0300, page);
    teletype.locate(cursor.dh(), cursor.dl());
  }

  // The display page shown, in the high byte: BX of a video call, whose BH
  // names the page.
  uint16_t page = 0;
  // The text mode in effect at start-up, never changed while the program
  // runs; the PC's ordinary 80 by 25 until the console starts.
  Teletype teletype{screenRows, screenColumns};
};
constinit BiosScreen screen;

uint16_t clockTicks() {
  selectSegment(biosDataSegment);
  return *farWord(tickCountOffset);
}

// INT 33h 03h: buttons in BX, position in CX and DX on the driver's 640 by
// 200 virtual screen of the 80-column text modes.
Registers mouseState() {
  return interrupt(int33h, 0x0003);
}

}  // namespace

void BiosConsole::start() {
  selectSegment(biosDataSegment);
  const int16_t columns = *farBytes(columnsOffset);
  screen.page = withHigh(*farBytes(activePageOffset), 0);
  const int16_t rows = static_cast<int16_t>(*farBytes(lastRowOffset) + 1);
  // INT 10h 12h, BL = 10h: an EGA or later reports its configuration, which
  // changes BL. Older adapters leave BL alone, keep no row count and show
  // 25 rows.
  const bool rowsKept = interrupt(int10h, 0x1200, 0x0010).bl() != 0x10;
  screen.teletype.resize(rowsKept ? rows : screenRows, columns);
  // INT 10h 03h: the cursor shape (CH start, CL end line), to restore it
  // after hiding.
  cursorShape_ = interrupt(int10h, 0x0300, screen.page).cx();
  // INT 33h 00h: reset the mouse driver; AX = FFFFh when one is installed.
  // The reset leaves the pointer hidden, and it is never shown.
  mousePresent_ = interrupt(int33h, 0x0000).ax() == 0xffff;
  // INT 33h 07h and 08h: the horizontal range CX to DX and the vertical one,
  // the 640 by 200 grid that mouseX and mouseY map, whatever range an
  // earlier program left the driver in.
  if (mousePresent_) {
    interrupt(int33h, 0x0007, 0, 0, 639);
    interrupt(int33h, 0x0008, 0, 0, 199);
  }
}

int16_t BiosConsole::rowCount() {
  return screen.teletype.rowCount();
}

int16_t BiosConsole::columnCount() {
  return screen.teletype.columnCount();
}

void BiosConsole::printText(const Text& text) {
  screen.readCursor();
  screen.teletype.print(text.data(), text.length(), screen);
}

void BiosConsole::printNewLine() {
  screen.readCursor();
  screen.teletype.print("\r\n", 2, screen);
}

void BiosConsole::locate(int16_t row, int16_t column) {
  screen.teletype.locate(row, column);
  screen.moveCursor(row, column);
}

int16_t BiosConsole::cursorRow() {
  screen.readCursor();
  return screen.teletype.row();
}

int16_t BiosConsole::cursorColumn() {
  screen.readCursor();
  return screen.teletype.column();
}

void BiosConsole::clearToLineEnd() {
  screen.readCursor();
  if (!screen.teletype.cursorOnScreen()) return;
  // INT 10h 09h: blanks from the cursor on, CX cells; the cursor stays.
  interrupt(int10h, withHigh(0x09, ' '), screen.page | normalAttribute,
            static_cast<uint16_t>(screen.teletype.columnCount() - screen.teletype.column()));
}

void BiosConsole::clearScreen() {
  screen.scroll(0);
  locate(0, 0);
}

void BiosConsole::setCursorVisible(bool visible) {
  // INT 10h 01h: set the cursor shape.
  interrupt(int10h, 0x0100, 0, visible ? cursorShape_ : hiddenCursorShape);
}

Key BiosConsole::pollKey() {
  // INT 21h 06h, DL=FFh: direct console input, no echo, no break check. ZF
  // set: no key waits. An extended key comes as 0, then its scan code on the
  // next call.
  const auto directInput = [] { return interrupt(int21h, 0x0600, 0, 0, 0x00ff).al(); };
  const uint8_t code = directInput();
  if (interruptFlags & zeroFlag) return Key();
  if (code != 0) return Key::ordinary(code);
  return Key::extended(directInput());
}

void BiosConsole::waitForInput() {
  // INT 2Fh 1680h: release the current virtual machine's time slice, so a DOS
  // window of Windows or another multitasker does not see the decoy spin. AL
  // comes back 0 when that was done; without a multitasker, halt until the
  // next interrupt instead (the clock tick, a key or the mouse).
  if (interrupt(int2Fh, 0x1680).al() != 0) asm volatile("sti\n\thlt");
}

void BiosConsole::playTone(uint16_t durationMs, uint16_t frequencyHz) {
  if (durationMs == 0) return;
  // Timer channel 2 counts down from 1193180 Hz; a frequency too low for a
  // 16-bit divisor, 0 among them, stays silent for the same time.
  constexpr uint32_t timerClock = 1193180;
  const uint8_t gate = readPort(0x61);
  if (frequencyHz > timerClock / 0x10000) {
    const uint16_t divisor = static_cast<uint16_t>(timerClock / frequencyHz);
    writePort(0x43, 0xb6);  // channel 2, low byte then high byte, square wave
    writePort(0x42, static_cast<uint8_t>(divisor));
    writePort(0x42, static_cast<uint8_t>(divisor >> 8));
    writePort(0x61, gate | 0x03);  // bit 0: timer 2 gate, bit 1: speaker data
  }
  const uint16_t ticks = toneTicks(durationMs);
  const uint16_t started = clockTicks();
  while (static_cast<uint16_t>(clockTicks() - started) < ticks) {
  }
  writePort(0x61, gate & 0xfc);
}

// The driver's 640 by 200 grid to the 1024 by 768 one: times 1024 / 640 is
// times 8 / 5, and times 768 / 200 is times 96 / 25; the products stay
// within 16 bits over the driver's range.
int16_t BiosConsole::mouseX() {
  if (!mousePresent_) return 0;
  return static_cast<int16_t>(mouseState().cx() * 8u / 5u);
}

int16_t BiosConsole::mouseY() {
  if (!mousePresent_) return 0;
  return static_cast<int16_t>(mouseState().dx() * 96u / 25u);
}

uint16_t BiosConsole::mouseButtons() {
  if (!mousePresent_) return 0;
  return mouseState().bx() & (leftButton | rightButton | middleButton);
}

}  // namespace zudu::dos
