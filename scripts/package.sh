#!/usr/bin/env bash
# Builds the Debian package of the release build: scripts/package.sh
# The package lands in build/release/package/; its library dependencies are read off the
# program by dpkg-shlibdeps. The listing is checked for every installed file.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" release
cd "$here/build/release"
cpack -G DEB >/dev/null
deb=$(ls -t package/ko_*.deb | head -n 1)
listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/ko ./usr/bin/ya ./usr/share/ko/term.cod ./usr/share/ko/ko.key \
    ./usr/share/ko/ya.key ./usr/share/ko/help/menus.htm ./usr/share/man/man1/ko.1 ./usr/share/man/man1/ya.1 \
    ./usr/share/applications/ko.desktop ./usr/share/icons/hicolor/scalable/apps/ko.svg; do
    grep -q " $f\( \|$\)" <<<"$listing" || { echo "package lacks $f" >&2; exit 1; }
done
# The window front end, which the program loads from its library directory.
grep -q " ./usr/lib/\(.*/\)\?ko/ko_window.so\( \|$\)" <<<"$listing" ||
    { echo "package lacks the window module ko_window.so" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || { echo "package names no library dependencies" >&2; exit 1; }
echo "$here/build/release/$deb"
echo "Depends: $depends"
