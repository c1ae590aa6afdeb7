#!/usr/bin/env bash
# Builds the virtual PC's initramfs: a static busybox, the parport and input
# drivers and the scenario script as /init, then (appended as a second cpio)
# the programs under test with their shared libraries.
#   tests/vm/mkinitramfs.sh BUILD_DIR KERNEL_CACHE OUTPUT
set -euo pipefail
build="$1"
cache="$2"
out="$3"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

# --- first cpio: busybox, drivers, users, /init
base="$root/base"
mkdir -p "$base"/{bin,usr/bin,usr/sbin,lib/vm,etc,proc,sys,dev,tmp,usr/share/sigtrace}
cp /bin/busybox "$base/bin/busybox"
for applet in $(/bin/busybox --list); do
  [ -e "$base/bin/$applet" ] || ln -s busybox "$base/bin/$applet"
done
cp "$cache"/modules/*.ko "$base/lib/vm/"
cp "$here/guest-init.sh" "$base/init"
chmod 755 "$base/init"
cat > "$base/etc/passwd" <<'USERS'
root:x:0:0:root:/tmp:/bin/sh
lp:x:7:7:lp:/tmp:/bin/false
user:x:1000:1000:user:/tmp/user:/bin/sh
lpuser:x:1001:1001:lpuser:/tmp/lp:/bin/sh
USERS
cat > "$base/etc/group" <<'GROUPS'
root:x:0:
lp:x:7:lpuser
user:x:1000:
lpuser:x:1001:
GROUPS

# --- second cpio: the programs, what they load, the demo capture
progs="$root/progs"
mkdir -p "$progs/usr/bin" "$progs/usr/sbin" "$progs/usr/share/sigtrace"
cp "$build/sigtrace" "$build/sigtrace-vmtool" "$progs/usr/bin/"
# The window module, found beside the program, and what it loads.
cp "$build/sigtrace-sdl.so" "$progs/usr/bin/"
cp "$(command -v setcap)" "$progs/usr/sbin/setcap"
cp "$build/demo.dat" "$progs/usr/share/sigtrace/demo.dat"
# The blessing of the capability set-up (docs/port-access.md), as the guest's root runs it.
cp "$here/../../tools/bless.sh" "$progs/usr/share/sigtrace/bless.sh"
multiarch="$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)"
libudev="$(ls /usr/lib/"$multiarch"/libudev.so.1 /lib/"$multiarch"/libudev.so.1 2>/dev/null | head -1)"
copy_with_libs() {
  local f lib
  for f in "$@"; do
    for lib in $(ldd "$f" | awk '/=>/ { print $3 } /^\t\// { print $1 }'); do
      [ -e "$progs$lib" ] && continue
      mkdir -p "$progs$(dirname "$lib")"
      cp -L "$lib" "$progs$lib"
    done
  done
}
# SDL loads libudev when it starts, to find the keyboard.
copy_with_libs "$build/sigtrace" "$build/sigtrace-sdl.so" "$build/sigtrace-vmtool" "$(command -v setcap)" ${libudev:+"$libudev"}
if [ -n "$libudev" ]; then
  mkdir -p "$progs$(dirname "$libudev")"
  cp -L "$libudev" "$progs$libudev"
fi
gconv="/usr/lib/$multiarch/gconv"
if [ -d "$gconv" ]; then
  mkdir -p "$progs$gconv"
  cp "$gconv"/IBM437.so "$gconv"/gconv-modules* "$progs$gconv/" 2>/dev/null || true
  [ -d "$gconv/gconv-modules.d" ] && cp -r "$gconv/gconv-modules.d" "$progs$gconv/"
fi

(cd "$base" && find . | cpio -o -H newc -R 0:0 --quiet) > "$out.new"
(cd "$progs" && find . | cpio -o -H newc -R 0:0 --quiet) >> "$out.new"
mv "$out.new" "$out"
