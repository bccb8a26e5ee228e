#!/usr/bin/env bash
# Builds the Debian package from the release build and checks what it holds: both programs, the desktop
# entry, the icons, the project file type, the capability step, the documentation, and lintian finding no
# errors. Gets the release build folder as $1.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@" >"$work/out" 2>&1; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "package: FAILED $what"; cat "$work/out"; fi
}

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; echo "package: 0 passed, 1 failed"; exit 1; }
deb=$(ls "$work"/pkg/kvizor_*.deb)
echo "== $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"

for path in /usr/bin/kvizor-cli /usr/share/applications/kvizor.desktop /usr/share/mime/packages/kvizor.xml \
            /usr/share/icons/hicolor/48x48/apps/kvizor.png /usr/share/icons/hicolor/256x256/apps/kvizor.png \
            /usr/share/icons/hicolor/scalable/apps/kvizor.svg; do
  check "holds $path" grep -qx "$path" "$work/contents"
done
# The desktop program is in the package wherever the tree builds it.
if [ -x "$build/kvizor" ]; then check "holds /usr/bin/kvizor" grep -qx /usr/bin/kvizor "$work/contents"; fi
if [ -d "$root/docs/help" ]; then check "holds the help" grep -q '^/usr/share/kvizor/help/' "$work/contents"; fi

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
check "desktop entry validates" desktop-file-validate "$work/root/usr/share/applications/kvizor.desktop"
check "desktop entry opens project files" grep -qx 'MimeType=application/x-kvizor-project;' \
  "$work/root/usr/share/applications/kvizor.desktop"
check "mime type names *.qtx" grep -q 'glob pattern="\*.qtx"' "$work/root/usr/share/mime/packages/kvizor.xml"
check "mime type is well-formed XML" xmllint --noout "$work/root/usr/share/mime/packages/kvizor.xml"
check "postinst grants the port capability" grep -q 'setcap cap_net_bind_service=+ep' "$work/control/postinst"
check "postinst is executable" test -x "$work/control/postinst"
check "depends on the libraries it links" grep -q '^Depends: .*libjpeg62-turbo' "$work/control/control"
check "holds the copyright file" grep -qx /usr/share/doc/kvizor/copyright "$work/contents"
check "holds the Debian changelog" grep -qx /usr/share/doc/kvizor/changelog.Debian.gz "$work/contents"
check "depends on the Russian dialog texts" grep -q '^Depends: .*qt6-translations-l10n' "$work/control/control"
# Errors only: the warnings (no manual page, for one) are known and harmless for a desktop program.
lintian_clean() {
  lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
  cat "$work/lintian"
  ! grep -q '^E:' "$work/lintian"
}
if command -v lintian >/dev/null; then check "lintian finds no errors" lintian_clean; else
  failed=$((failed + 1)); echo "package: FAILED lintian is not installed (scripts/install-deps.sh)"; fi
check "the packaged kvizor-cli runs" "$work/root/usr/bin/kvizor-cli" --help

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
