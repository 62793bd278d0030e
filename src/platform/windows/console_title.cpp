/*
 * Strips the running command from a title by comparing text: the original title is tried first,
 * the last separator is the fallback.
 */
#include "platform/windows/console_title.h"

namespace zudu {

namespace {

constexpr std::wstring_view separator = L" - ";
constexpr std::wstring_view elevated = L"Administrator: ";

bool startsWith(std::wstring_view text, std::wstring_view head) {
  // substr clamps to the text's end, so a shorter text just compares unequal.
  return text.substr(0, head.size()) == head;
}

}  // namespace

std::wstring titleAtPrompt(std::wstring_view title, std::wstring_view originalTitle) {
  // The original title names cmd.exe's own, and may hold " - " itself.
  if (!originalTitle.empty()) {
    for (const std::wstring_view lead : {std::wstring_view(), elevated}) {
      const std::wstring own = std::wstring(lead) + std::wstring(originalTitle);
      // With original "A - B", "A - B - x - y" gives "A - B"; the last separator would leave "A -
      // B - x".
      if (startsWith(title, own) && startsWith(title.substr(own.size()), separator)) return own;
    }
  }
  const size_t last = title.rfind(separator);
  if (last == std::wstring_view::npos) return std::wstring(title);
  return std::wstring(title.substr(0, last));
}

}  // namespace zudu
