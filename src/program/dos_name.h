// Long names of a modern file system as DOS shows them: 8.3 names, and
// directories of at most the 63 characters DOS keeps.
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

#include "shell/text.h"

namespace zudu {

// The longest directory DOS keeps after "C:\".
inline constexpr size_t longestDosDirectory = 63;

// The 8.3 name DOS tools give a file of this long name: upper case, blanks
// and extra periods dropped, forbidden characters made "_", and a name that
// had to be changed or shortened cut to six characters and given "~1"
// ("Documents" is "DOCUME~1", "PROJECTS" stays).
std::string shortDosName(std::string_view longName);

// The DOS path of `directory` on `drive`: the drive letter in upper case,
// ":\", then each component of `directory` (a path below the drive's root
// whose components `separator` divides) as its 8.3 name. Empty and "."
// components are skipped; components that would pass the 63 characters DOS
// allows are left off, so the path names the deepest ancestor that fits.
Text dosPathOnDrive(char drive, std::string_view directory, char separator);

}  // namespace zudu
