// The console window's title while the decoy runs: the one cmd.exe shows at
// its own prompt, not the one it shows while a program runs.
#pragma once

#include <string>
#include <string_view>

namespace zudu {

// While a program runs, cmd.exe shows its own title, then " - " and the
// command line; at its prompt its own title alone. `title` is the console's
// title now, `originalTitle` the one the console was created with. The
// suffix starts at the " - " behind the original title (after a leading
// "Administrator: " that an elevated cmd.exe adds) when the title starts
// so, else at the last " - "; a title without one is kept whole.
std::wstring titleAtPrompt(std::wstring_view title, std::wstring_view originalTitle);

}  // namespace zudu
