// What zudu uses of libgpm, as <gpm.h> declares it: the library is loaded at
// run time, so neither it nor its header is needed to build (a unit test
// checks these against the header where it is installed).
#pragma once

namespace zudu::gpm {

struct Connect {
  unsigned short eventMask, defaultMask;
  unsigned short minMod, maxMod;
  int pid;
  int vc;
};

struct Event {
  unsigned char buttons, modifiers;
  unsigned short vc;
  short dx, dy, x, y;
  int type;  // enum Gpm_Etype
  int clicks;
  int margin;  // enum Gpm_Margin
  short wdx, wdy;
};

// Event types (Gpm_Etype): one of these, with flags above them.
constexpr int move = 1;
constexpr int drag = 2;
constexpr int down = 4;
constexpr int up = 8;
constexpr int bareTypes = move | drag | down | up;

// Buttons (GPM_B_*).
constexpr unsigned char leftButton = 4;
constexpr unsigned char middleButton = 2;
constexpr unsigned char rightButton = 1;

using OpenFunction = int (*)(Connect*, int);
using GetEventFunction = int (*)(Event*);
using CloseFunction = int (*)();

}  // namespace zudu::gpm
