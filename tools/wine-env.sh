# Sourced by the scripts that run the Windows programs: a Wine of its own
# under build/windows/wine-prefix, without messages and without the offer
# to download Mono or Gecko, which no console program needs; and $wine, the
# Wine program to run. Expects $root, the top of the checkout.
export WINEPREFIX="$root/build/windows/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine)
