#!/usr/bin/env bash
# The .deb that `cpack` makes from BUILD_DIR, unpacked into a scratch root as dpkg would install
# it: the program, its assets, the desktop entry and every icon size are in place, the program
# finds the assets under its own prefix (not the source tree), and it runs headless.
#   tests/install/package_test.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: package_test.sh BUILD_DIR}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "package test: $*" >&2
  exit 1
}

# gzip rather than xz: this checks the package's contents, not its size.
(cd "$build" && cpack -G DEB -B "$scratch/package" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip) \
  > "$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/package/*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no .deb"
deb="${debs[0]}"

depends="$(dpkg-deb -f "$deb" Depends)"
for library in libsdl2 libopenal fonts-dejavu-core; do
  [[ "$depends" == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/spellrun usr/share/spellrun/scenes/MainScene.json \
            usr/share/applications/spellrun.desktop; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
for size in 16 24 32 48 64 128 256 512; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/spellrun.png"
  [ -f "$icon" ] || fail "the package lacks the ${size}x${size} icon"
  header="$(head -c 24 "$icon" | od -An -tx1 | tr -d ' \n')"
  [ "${header:0:16}" = "89504e470d0a1a0a" ] || fail "the ${size}x${size} icon is not a PNG"
  width=$((16#${header:32:8}))
  [ "$width" -eq "$size" ] || fail "the ${size}x${size} icon is $width pixels wide"
done
grep -qx 'Exec=spellrun' "$root/usr/share/applications/spellrun.desktop" ||
  fail "the desktop entry does not start spellrun"
grep -qx 'Icon=spellrun' "$root/usr/share/applications/spellrun.desktop" ||
  fail "the desktop entry does not name the icon"

program="$root/usr/bin/spellrun"
checked="$("$program" --check-assets)"
[ "$checked" = "spellrun: every asset in $root/usr/share/spellrun loads" ] ||
  fail "the installed program checked other assets: $checked"
summary="$("$program" --headless --frames 120 --data-dir "$scratch/data")"
[[ "$summary" =~ ^spellrun:\ frames=120\ game_time=2\.000\ objects=[0-9]+\ hash=[0-9a-f]+\ in\ menu$ ]] ||
  fail "the installed program did not run headless: $summary"
echo "package test: $(basename "$deb") installs and runs"
