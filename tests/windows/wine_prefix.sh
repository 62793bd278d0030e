#!/bin/sh
# create DIR: a new Wine prefix in DIR, its server left running for the
# tests; stop DIR: that prefix's server stopped. WINEPREFIX names DIR too.
set -eu
case "$1" in
  create)
    rm -rf "$2"
    wine wineboot -i
    ;;
  stop)
    # -k ends the server of this prefix alone, and with it what still runs
    # in the prefix.
    wineserver -k || true
    ;;
esac
