#!/usr/bin/env bash
# Installs a build as the README tells a user to (cmake --install --strip),
# into a scratch DESTDIR, checks what arrived, and removes it again from the
# install manifest. Written under a component of its own, the manifest of
# this run does not replace build/install_manifest.txt, which a user's own
# installation may need for its uninstall.
set -euo pipefail
build=${1:?usage: check_install.sh BUILD_DIR PREFIX}
prefix=${2:?usage: check_install.sh BUILD_DIR PREFIX}
destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT
root=$destdir$prefix

DESTDIR=$destdir cmake --install "$build" --strip --component Unspecified >/dev/null
manifest=$build/install_manifest_Unspecified.txt

for wanted in bin/zudu share/man/man6/zudu.6 share/doc/zudu/LICENSE share/doc/zudu/CHANGELOG.md; do
  [[ -f $root/$wanted ]] || { echo "not installed: $prefix/$wanted"; exit 1; }
done
if readelf -S "$root/bin/zudu" | grep -q '\.symtab'; then
  echo "cmake --install --strip left the symbol table in $prefix/bin/zudu"
  exit 1
fi
# The manual page names the places this build installs to.
for path in "$prefix/bin/zudu" "$prefix/share/zudu/ZUDU.COM"; do
  grep -qF ".I $path" "$root/share/man/man6/zudu.6" || { echo "the manual page does not name $path"; exit 1; }
done
echo "installed under $prefix: zudu (stripped), its manual page naming $prefix, the licence"

# The manifest names the installed paths without DESTDIR.
sed "s|^|$destdir|" "$manifest" | xargs rm
left=$(find "$destdir" -type f)
[[ -z $left ]] || { echo "left behind after removal by the manifest:"; echo "$left"; exit 1; }
echo "removed by the manifest without leftovers"
