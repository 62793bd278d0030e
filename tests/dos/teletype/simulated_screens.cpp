// Prints the screens the simulated PC leaves after each case of
// teletype_cases.h, for the DOS suites to compare with ZUDU.COM's console:
// one line a case, its number, its name, the cursor row and column, and the
// cells (character and attribute of each, row by row) in hex.
#include <stdio.h>

#include "simulated/simulated_pc.h"
#include "teletype_cases.h"

int main() {
  for (int number = 0; number < zudu::teletypeCaseCount; ++number) {
    zudu::SimulatedPc pc;
    zudu::runTeletypeCase(pc, zudu::teletypeCases[number]);
    printf("%d %s %d %d ", number, zudu::teletypeCases[number].name, pc.cursor().first,
           pc.cursor().second);
    for (int16_t row = 0; row < pc.rowCount(); ++row) {
      for (int16_t column = 0; column < pc.columnCount(); ++column) {
        const zudu::Cell cell = pc.cell(row, column);
        printf("%02x%02x", cell.character, cell.attribute);
      }
    }
    printf("\n");
  }
  return 0;
}
