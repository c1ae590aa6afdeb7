#!/usr/bin/env bash
# Fetches Debian's own kernel package for the virtual-PC test and unpacks what
# the guest needs into a cache directory; never installs it. Idempotent: a
# cache made from the current package is left as it is.
#   tools/vm/fetch-kernel.sh [CACHE_DIR]      (default: .cache/vm of the tree)
# Leaves in CACHE_DIR: vmlinux (the uncompressed kernel, boots faster under
# emulation than the bzImage), modules/*.ko (uncompressed), version.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cache="${1:-$root/.cache/vm}"
mkdir -p "$cache"

# The versioned package that the meta package currently points to.
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -1
}
package="$(kernel_package)"
if [ -z "$package" ]; then
  # A machine whose package lists were never fetched (or were cleaned).
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq || true
  package="$(kernel_package)"
fi
if [ -z "$package" ]; then
  echo "fetch-kernel: cannot tell which kernel linux-image-amd64 depends on (run apt-get update?)" >&2
  exit 1
fi
if [ -f "$cache/version" ] && [ "$(cat "$cache/version")" = "$package" ] && [ -f "$cache/vmlinux" ]; then
  exit 0
fi

work="$(mktemp -d "$cache/fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download "$package" >/dev/null 2>"$work/apt.log") || {
  cat "$work/apt.log" >&2
  echo "fetch-kernel: apt-get download $package failed" >&2
  exit 1
}
dpkg-deb -x "$work"/"$package"_*.deb "$work/x"
bzimage="$(ls "$work"/x/boot/vmlinuz-* | head -1)"

# The bzImage holds the kernel as one compressed stream: find its start and
# unpack it to the ELF image (the first candidate that yields one).
rm -f "$cache/vmlinux.new"
extract() {  # magic, decompressor
  local off
  for off in $(LC_ALL=C grep -abo "$1" "$bzimage" | cut -d: -f1); do
    tail -c +"$((off + 1))" "$bzimage" | $2 > "$cache/vmlinux.new" 2>/dev/null || true
    if [ "$(head -c 4 "$cache/vmlinux.new" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
      return 0
    fi
  done
  return 1
}
extract $'\xfd7zXZ\x00' "xz -dc" || extract $'\x28\xb5\x2f\xfd' "zstd -dc" || extract $'\x1f\x8b\x08' "gzip -dc" || {
  echo "fetch-kernel: no kernel image found inside $bzimage" >&2
  exit 1
}
mv "$cache/vmlinux.new" "$cache/vmlinux"

# The drivers the guest loads, in load order; busybox insmod takes plain .ko.
rm -rf "$cache/modules"
mkdir -p "$cache/modules"
for module in drivers/parport/parport drivers/parport/parport_pc drivers/char/ppdev \
              drivers/input/evdev drivers/input/misc/uinput; do
  found="$(ls "$work"/x/lib/modules/*/kernel/"$module".ko* 2>/dev/null | head -1)"
  if [ -z "$found" ]; then
    echo "fetch-kernel: $package has no $module module" >&2
    exit 1
  fi
  case "$found" in
    *.ko.xz) xz -dc "$found" > "$cache/modules/$(basename "$module").ko" ;;
    *.ko.zst) zstd -dc "$found" > "$cache/modules/$(basename "$module").ko" ;;
    *.ko.gz) gzip -dc "$found" > "$cache/modules/$(basename "$module").ko" ;;
    *) cp "$found" "$cache/modules/" ;;
  esac
done
echo "$package" > "$cache/version"
echo "fetch-kernel: $package unpacked into $cache"
