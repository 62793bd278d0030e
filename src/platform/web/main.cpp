// The module the page loads: the shell on the page's console and DOS
// services, and the calls the page makes into it. The page starts the decoy
// with zuduRun; whenever the shell waits the module unwinds back to the page
// (Asyncify), and the page calls zuduRun again to go on once input has come
// or the tone has ended.

#include "pc/pc_character_set.h"
#include "platform/web/browser_keys.h"
#include "platform/web/page_settings.h"
#include "platform/web/web_console.h"
#include "platform/web/web_dos_services.h"
#include "program/exit_code_setting.h"
#include "shell/decoy.h"
#include "zudu_web_config.h"

#define ZUDU_EXPORT(name) extern "C" __attribute__((export_name(#name)))

// The constructors of the module's objects, which wasm-ld gathers here.
extern "C" void __wasm_call_ctors();

namespace {

using zudu::Key;
using zudu::Text;

zudu::web::WebConsole console;
zudu::web::WebDosServices dos;
zudu::BrowserKeyboard keyboard;
Text exitCode;

// What the page hands in (a setting, a key's name), one code point a slot.
uint32_t input[Text::capacity + 1];

// Where Asyncify keeps the stack of a waiting shell: its first two words
// are where the saved data goes on and where it must end.
struct AsyncData {
  uint32_t next;
  uint32_t end;
  uint8_t stack[8192];
};
AsyncData asyncData;

// The input as a text of the PC's character set; 0 for a character code
// page 437 lacks, which no setting accepts.
Text inputText(uint32_t count) {
  Text text;
  for (uint32_t i = 0; i < count && i < Text::capacity; ++i) {
    const uint32_t codePoint = input[i];
    text.append(codePoint < 0x80 ? static_cast<uint8_t>(codePoint)
                                 : zudu::pcCharacterForCodePoint(codePoint));
  }
  return text;
}

}  // namespace

ZUDU_EXPORT(zuduStart) void zuduStart() {
  __wasm_call_ctors();
  exitCode = ZUDU_DEFAULT_EXIT_CODE;
  console.clearScreen();
}

ZUDU_EXPORT(zuduInput) uint32_t* zuduInput() {
  return input;
}

// Each setting returns the line that refuses it, or null.
ZUDU_EXPORT(zuduSetDirectory) const char* zuduSetDirectory(uint32_t count) {
  const Text directory = inputText(count);
  if (count > Text::capacity || !zudu::isDosDirectory(directory)) return zudu::directoryRefusal;
  dos.setDirectory(zudu::toDosCase(directory));
  return nullptr;
}

ZUDU_EXPORT(zuduSetCommandTail) const char* zuduSetCommandTail(uint32_t count) {
  if (count > zudu::longestCommandTail) return zudu::commandTailRefusal;
  dos.setCommandTail(inputText(count));
  return nullptr;
}

ZUDU_EXPORT(zuduSetExitCode) const char* zuduSetExitCode(uint32_t count) {
  // The rule of the other machines, on the code as a C string: a character
  // the PC lacks (0 here) stands as a control character, which no code
  // takes, rather than cutting the code short.
  char code[Text::capacity + 1] = {};
  const Text typed = inputText(count);
  for (uint16_t i = 0; i < typed.length(); ++i) code[i] = typed[i] == 0 ? '\x01' : typed.data()[i];
  if (count > Text::capacity || !zudu::chooseExitCode(code, ZUDU_DEFAULT_EXIT_CODE, exitCode)) {
    return zudu::exitCodeRefusalOnPage;
  }
  return nullptr;
}

ZUDU_EXPORT(zuduRun) void zuduRun() {
  zudu::Decoy decoy(console, dos, exitCode);
  zudu::startDecoy(decoy);
  dos.endProgram();
}

ZUDU_EXPORT(zuduEnded) bool zuduEnded() {
  return dos.ended();
}

ZUDU_EXPORT(zuduKeyDown)
void zuduKeyDown(uint32_t codePoint, uint32_t nameLength, uint32_t modifiers) {
  console.keyPressed(
      keyboard.keyDown(codePoint, inputText(nameLength), static_cast<uint8_t>(modifiers)));
}

ZUDU_EXPORT(zuduKeyUp) void zuduKeyUp(uint32_t nameLength) {
  console.keyPressed(keyboard.keyUp(inputText(nameLength)));
}

ZUDU_EXPORT(zuduPointer) void zuduPointer(int32_t x, int32_t y, uint32_t buttons) {
  console.pointerAt(static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(buttons));
}

ZUDU_EXPORT(zuduPointerLeft) void zuduPointerLeft() {
  console.pointerLeft();
}

ZUDU_EXPORT(zuduCells) const uint8_t* zuduCells() {
  return console.cells();
}

ZUDU_EXPORT(zuduCursorRow) int32_t zuduCursorRow() {
  return console.cursorRow();
}

ZUDU_EXPORT(zuduCursorColumn) int32_t zuduCursorColumn() {
  return console.cursorColumn();
}

ZUDU_EXPORT(zuduCursorShown) bool zuduCursorShown() {
  return console.cursorShown();
}

ZUDU_EXPORT(zuduKeysWaiting) int32_t zuduKeysWaiting() {
  return console.keysWaiting();
}

ZUDU_EXPORT(zuduGlyph) uint32_t zuduGlyph(uint32_t character) {
  return zudu::codePointForPcCharacter(static_cast<uint8_t>(character));
}

ZUDU_EXPORT(zuduAsyncData) AsyncData* zuduAsyncData() {
  asyncData.next = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(asyncData.stack));
  asyncData.end =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(asyncData.stack + sizeof asyncData.stack));
  return &asyncData;
}
