/*
 * Gives the command tail without its leading spaces; one of spaces alone comes out empty.
 */
#include "platform/web/web_dos_services.h"

namespace zudu::web {

Text WebDosServices::commandTail() {
  uint16_t first = 0;
  while (first < tail_.length() && tail_[first] == ' ') ++first;
  return Text(tail_.data() + first, static_cast<uint16_t>(tail_.length() - first));
}

}  // namespace zudu::web
