// The escape sequences the terminal console speaks.
#pragma once

namespace zudu::sequences {

// SGR 0: the terminal's default colours, the PC's attribute 07h.
constexpr char defaultColours[] = "\x1b[m";
// CSI 6n: ask the terminal where the cursor is (answer: CSI row ; column R).
constexpr char askCursor[] = "\x1b[6n";
// CSI c: ask for the device attributes. Nearly every terminal answers, and
// answers in order, so this answer arriving without one to CSI 6n before it
// means CSI 6n will not be answered.
constexpr char askAttributes[] = "\x1b[c";
// EL 0: erase from the cursor to the end of the line.
constexpr char eraseToLineEnd[] = "\x1b[K";
// CUP to the top left, then ED 2: erase the whole screen.
constexpr char eraseScreen[] = "\x1b[H\x1b[2J";
// DECTCEM: hide and show the cursor.
constexpr char hideCursor[] = "\x1b[?25l";
constexpr char showCursor[] = "\x1b[?25h";
// Any-motion mouse tracking (1003) and SGR reports (1006).
constexpr char anyMotionTrackingOn[] = "\x1b[?1003h";
constexpr char anyMotionTrackingOff[] = "\x1b[?1003l";
constexpr char sgrMouseReports[] = "\x1b[?1006h";
// Both off again in one write, for the way out.
constexpr char allMouseModesOff[] = "\x1b[?1003l\x1b[?1006l";
constexpr char bell[] = "\a";

}  // namespace zudu::sequences
