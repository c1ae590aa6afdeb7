#!/usr/bin/env bash
# Checks the Debian package as a user gets it:
#   tools/package-test.sh build/sigtrace_VERSION_amd64.deb
# lintian judges it (no error, no warning), then it is installed into a fresh
# Debian 12 root (mmdebstrap, kept in .cache/package-root/ for a week) with
# apt, run there, set up for the group sigtrace through debconf, set back,
# removed and purged. Where no root can be made (no package source
# reachable) that part says so and is skipped. Ends with "N passed, M failed".
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(realpath "$1")
version=$(dpkg-deb -f "$deb" Version)
passed=0
failed=0

# check WHAT COMMAND...: one line per check, and the count.
check() {
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "package-test: ok: $what"
  else
    failed=$((failed + 1))
    echo "package-test: FAILED: $what"
  fi
}

finish() {
  echo "package-test: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# --- lintian -----------------------------------------------------------------
lintian_out=$(lintian --fail-on error,warning --info "$deb" 2>&1) && lintian_rc=0 || lintian_rc=$?
echo "$lintian_out" | grep -v '^running with root privileges' | sed 's/^/lintian: /' || true
check "lintian reports no error and no warning" test "$lintian_rc" -eq 0

# --- a fresh Debian 12 root ----------------------------------------------------
cache=.cache/package-root
tarball="$cache/bookworm.tar"
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] && sources+=("$f")
done
# mmdebstrap writes a tarball for a name ending in .tar, else a folder.
fresh="$cache/bookworm.new.tar"
if [ ! -f "$tarball" ] || [ -n "$(find "$tarball" -mtime +7)" ]; then
  rm -rf "$tarball" "$fresh"
  mkdir -p "$cache"
  if ! command -v mmdebstrap > /dev/null ||
     ! mmdebstrap --quiet --variant=apt --include=man-db bookworm "$fresh" "${sources[@]}" > "$cache/mmdebstrap.log" 2>&1; then
    rm -rf "$fresh"
    echo "package-test: no Debian 12 root could be made (no package source reachable? see $cache/mmdebstrap.log):" \
         "the install test is skipped"
    finish
    exit
  fi
  mv "$fresh" "$tarball"
fi

root=$(realpath -m build/package/root)
rm -rf "$root"
mkdir -p "$root"
tar -xf "$tarball" -C "$root"
cp "$deb" "$root/tmp/sigtrace.deb"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null || true

# The mounts a package's scripts may need, gone with this process's mount
# namespace. IN_ROOT_NET=no: without the network (nor the host's X servers).
in_root() {
  local net=""
  [ "${IN_ROOT_NET:-yes}" = no ] && net=--net
  unshare --mount $net --fork sh -c 'mount -t proc proc "$1/proc" && mount --rbind /dev "$1/dev" && shift && exec chroot "$@"' \
    sh "$root" "$root" "$@"
}
# The output of a command in the root equals the text.
root_says() {
  local expected="$1"
  shift
  local out
  out=$(in_root "$@" 2>&1) || true
  [ "$out" = "$expected" ] || { echo "  got: $out"; return 1; }
}
# The same without the network.
root_says_offline() { IN_ROOT_NET=no root_says "$@"; }
# apt in the root, without questions.
root_apt() { in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o Dpkg::Use-Pty=0 "$@" > "$root.apt.log" 2>&1 || { tail -20 "$root.apt.log"; return 1; }; }
# The program's file as ls shows it.
mode_of() { in_root stat -c '%U:%G %a' /usr/bin/sigtrace; }
# The debconf answer, then the package set up again by it.
answer() {
  echo "sigtrace sigtrace/group-may-record boolean $1" | in_root debconf-set-selections &&
    in_root env DEBIAN_FRONTEND=noninteractive dpkg-reconfigure sigtrace
}

check "apt-get update in the root" root_apt update
check "apt installs the package with what it needs" root_apt install --no-install-recommends /tmp/sigtrace.deb
if ! in_root dpkg -s sigtrace > /dev/null 2>&1; then
  finish
  exit
fi

check "sigtrace --version" root_says "sigtrace $version" sigtrace --version
check "sigtrace-sim --version" root_says "sigtrace $version" sigtrace-sim --version
in_root sh -c 'mkdir -p /tmp/w && cp /usr/share/sigtrace/demo.dat /tmp/w/'
check "sigtrace -e on a copy of the installed demo" \
  root_says "CLOCK	TXD	RXD	BURST	CS" sh -c 'cd /tmp/w && sigtrace -e demo.dat 2> /dev/null && head -1 demo.ASC | tr -d "\r"'
check "sigtrace -p draws the demo" \
  root_says "PNG" sh -c 'cd /tmp/w && sigtrace -p demo.dat 2> /dev/null && head -c 4 demo.PNG | tail -c 3'
check "man -w sigtrace" root_says "/usr/share/man/man1/sigtrace.1.gz" man -w sigtrace
check "man -w sigtrace-sim" root_says "/usr/share/man/man1/sigtrace-sim.1.gz" man -w sigtrace-sim
check "the completion offers --version" root_says "--version" \
  bash -c '. /usr/share/bash-completion/completions/sigtrace; COMP_WORDS=(sigtrace --vers); COMP_CWORD=1; _sigtrace; echo "${COMPREPLY[*]}"'
check "the completion offers our decoders for -P" root_says "-Puart:" \
  bash -c '. /usr/share/bash-completion/completions/sigtrace; COMP_WORDS=(sigtrace -Pua); COMP_CWORD=1; _sigtrace; echo "${COMPREPLY[*]}"'
check "the completion offers the capture files" root_says "demo.dat" \
  bash -c 'cd /tmp/w; . /usr/share/bash-completion/completions/sigtrace; COMP_WORDS=(sigtrace demo); COMP_CWORD=1; _sigtrace; echo "${COMPREPLY[*]}"'
# The window module is found in /usr/lib/sigtrace/ and loads SDL: only then
# does a display that is not there give this message.
check "the window module loads from /usr/lib/sigtrace" \
  root_says_offline "Graphics error: no display (DISPLAY=:0 refused it); -p draws a picture and -c records without one" \
  env DISPLAY=:0 sigtrace-sim /tmp/w/demo.dat
check "-P of a sigrok decoder without libsigrokdecode says what to install" \
  root_says "decoder can needs libsigrokdecode (Debian's libsigrokdecode4); exit 2" \
  sh -c 'cd /tmp/w && out=$(sigtrace -a -Pcan:can_rx=TXD demo.dat 2>&1); rc=$?; echo "$out; exit $rc"'
check "answer no (the default): the program as any other" root_says "root:root 755" stat -c '%U:%G %a' /usr/bin/sigtrace
check "answer no: no group sigtrace" root_says "" sh -c 'getent group sigtrace; true'

# Whether the root's file system holds capabilities at all.
caps_held=1
in_root sh -c 'cp /bin/true /tmp/captest && setcap cap_sys_rawio+ep /tmp/captest' > /dev/null 2>&1 || caps_held=0
check "answer yes: dpkg-reconfigure sets the program up" answer true
check "answer yes: the system group sigtrace" root_says "sigtrace" sh -c 'getent group sigtrace | cut -d: -f1'
check "answer yes: root:sigtrace 0750 through dpkg-statoverride" \
  root_says "root sigtrace 750 /usr/bin/sigtrace" dpkg-statoverride --list /usr/bin/sigtrace
check "answer yes: the file is root:sigtrace 750" root_says "root:sigtrace 750" stat -c '%U:%G %a' /usr/bin/sigtrace
if [ "$caps_held" -eq 1 ]; then
  check "answer yes: the capabilities" root_says "/usr/bin/sigtrace cap_sys_rawio,cap_sys_nice=ep" getcap /usr/bin/sigtrace
else
  echo "package-test: the file system of $root cannot hold capabilities: their check is skipped"
fi
in_root sh -c 'adduser --quiet --disabled-password --gecos "" member && adduser --quiet member sigtrace &&
               adduser --quiet --disabled-password --gecos "" other' > /dev/null
check "answer yes: a member of the group runs it" root_says "sigtrace $version" su -s /bin/sh member -c 'sigtrace --version'
check "answer yes: another user may not" root_says "denied" \
  su -s /bin/sh other -c 'sigtrace --version 2>&1 | grep -o denied'
check "answer no again: set back" answer false
check "answer no again: the file is root:root 755" root_says "root:root 755" stat -c '%U:%G %a' /usr/bin/sigtrace
check "answer no again: no override" root_says "" sh -c 'dpkg-statoverride --list /usr/bin/sigtrace; true'
check "answer no again: no capabilities" root_says "" sh -c 'getcap /usr/bin/sigtrace; true'

check "with libsigrokdecode4 installed" root_apt install --no-install-recommends libsigrokdecode4
check "the completion offers libsigrokdecode's decoders through the module" root_says "-Pcounter:" \
  bash -c '. /usr/share/bash-completion/completions/sigtrace; COMP_WORDS=(sigtrace -Pcoun); COMP_CWORD=1; _sigtrace; echo "${COMPREPLY[*]}"'
check "-P of a sigrok decoder runs through the module in /usr/lib/sigtrace" \
  root_says "counter" sh -c 'cd /tmp/w && sigtrace -a -Pcounter:data=CLOCK demo.dat | head -1 | cut -f3'

check "answer yes once more" answer true
files=$(in_root dpkg -L sigtrace | while read -r f; do [ -d "$root$f" ] || echo "$f"; done)
check "apt remove" root_apt remove sigtrace
check "after remove: no override" root_says "" sh -c 'dpkg-statoverride --list /usr/bin/sigtrace; true'
check "apt purge" root_apt purge sigtrace
check "after purge: no group" root_says "" sh -c 'getent group sigtrace; true'
check "after purge: no debconf answer" root_says "" sh -c 'debconf-show sigtrace 2> /dev/null; true'
left=""
for f in $files; do [ -e "$root$f" ] && left="$left $f"; done
check "after purge: none of the package's files" test -z "$left"
check "after purge: nothing named sigtrace outside /tmp and /home" root_says "" \
  find / -xdev -name '*sigtrace*' -not -path '/tmp/*' -not -path '/home/*' -not -path '/proc/*'
finish
