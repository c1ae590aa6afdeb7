#!/usr/bin/env bash
# The virtual-PC test: boots Debian's kernel in QEMU (TCG, 2 CPUs) and runs the
# real sigtrace against Linux's parport drivers in it, one boot per machine
# set-up, all at once. Prints one line per scenario and fails when one fails.
#   tests/vm/vm_test.sh BUILD_DIR
# Environment: SIGTRACE_VM_SCENARIO=<name> runs only that scenario;
# SIGTRACE_VM_KVM=1 uses KVM (off by default: it can hang a guest);
# SIGTRACE_VM_CACHE=<dir> where tools/vm/fetch-kernel.sh put the kernel.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: vm_test.sh BUILD_DIR}" && pwd)"
cache="${SIGTRACE_VM_CACHE:-$src/.cache/vm}"
work="$build/vm"

# Scenario table: name, boot it runs in, what it shows.
SCENARIOS="
root      parport   root: -o reaches the port and any other (0x80, the CMOS behind 0x71); Collect without -f times the strobes right; _tmp.dat, -e, gap report
sudo      parport   root in an ordinary user's directory: _tmp.dat, Save and Export succeed
setcap    parport   ordinary user in lp, copy blessed by tools/bless.sh: only lp runs it; -o0x80, -b0x60 -o0, -b0x70 -o1 and -b0x70 -c refused with exit 5, CMOS unchanged; -o strobes the port, raw I/O records, CapEff 0, files are the user's
lp        parport   ordinary user in group lp: ppdev records, -o works, -o beyond the registers exits 5
busy      parport   another process holds the port: starts, opens files, Collect reports busy at once, capture kept
lockdown  lockdown  lockdown=integrity: raw I/O refused, records through ppdev
noport    noport    no parallel port: -o exits 5 and writes nothing, Collect says there is no port
rec_root  parport   root: -c stopped by the end of its input, then by SIGTERM: saved, strobe periods right, -e, summary line, data lines put back, same counter frequency
rec_lp    parport   ordinary user in group lp: -c stopped by a byte on its input records through ppdev, file is the user's
rec_long  parport   root: -n20K -t15=r -l500ms -c: streamed into long.LDAT, triggered at a rise of line 15, ended 500 ms after it, strobe periods right
rec_busy  parport   another process holds the port: -c exits 5 at once saying the port is busy, writes nothing
rec_noport noport   no parallel port: -c exits 5 with the no-port message, writes nothing
"

missing() {  # what is missing: fails under CI, skips elsewhere
  if [ "${CI:-}" = true ]; then
    echo "vm test: FAILED: $* (install with: bash tools/setup.sh)"
    exit 1
  fi
  echo "vm test: skipped: $* (install with: bash tools/setup.sh)"
  exit 77
}
command -v qemu-system-x86_64 > /dev/null || missing "qemu-system-x86_64 not found (package qemu-system-x86)"
# The guest has no libraries for busybox: it must be the static one.
[ -x /bin/busybox ] && ! ldd /bin/busybox > /dev/null 2>&1 || missing "no static /bin/busybox (package busybox-static)"
command -v cpio > /dev/null || missing "cpio not found"
command -v setcap > /dev/null || missing "setcap not found (package libcap2-bin)"
[ -f "$cache/vmlinux" ] && ls "$cache"/modules/*.ko > /dev/null 2>&1 ||
  missing "no guest kernel in $cache (tools/vm/fetch-kernel.sh fetches it)"
for f in sigtrace sigtrace-sdl.so sigtrace-vmtool demo.dat; do
  [ -e "$build/$f" ] || missing "$build/$f not built"
done

only="${SIGTRACE_VM_SCENARIO:-}"
if [ -n "$only" ] && ! echo "$SCENARIOS" | awk '{ print $1 }' | grep -qx "$only"; then
  echo "vm test: no scenario \"$only\"; scenarios: $(echo "$SCENARIOS" | awk 'NF { printf "%s ", $1 }')"
  exit 2
fi

rm -rf "$work"
mkdir -p "$work"
# Unix socket paths are short (108 bytes): the monitor's lives in /tmp.
sockets="$(mktemp -d /tmp/sigtrace-vm.XXXXXX)"
trap 'rm -rf "$sockets"' EXIT
t0=$(date +%s.%N)
bash "$here/mkinitramfs.sh" "$build" "$cache" "$work/initrd.cpio" || { echo "vm test: FAILED: cannot build the initramfs"; exit 1; }

accel=(-accel tcg)
# The guests' virtual CPUs run before the host's other work where the host
# allows it: a virtual CPU paused for milliseconds by a busy host loses the
# port's pulses that the test strobes.
prio=()
nice -n -10 true 2> /dev/null && prio=(nice -n -10)
[ "${SIGTRACE_VM_KVM:-0}" = 1 ] && accel=(-accel kvm -cpu host)

# boot NAME: starts the virtual PC of one set-up in the background.
boot() {
  local name="$1" dir="$work/$1" append="console=ttyS0 quiet panic=-1 vmboot=$1 vmonly=$only"
  local devices=()
  mkdir -p "$dir"
  : > "$dir/lpt.out"
  case "$name" in
    parport|lockdown)
      devices=(-chardev "file,id=lpt,path=$dir/lpt.out" -device isa-parallel,chardev=lpt,iobase=0x378,irq=7) ;;
  esac
  if [ "$name" = lockdown ]; then
    append="$append lockdown=integrity"
    devices+=(-monitor "unix:$sockets/$name.sock,server=on,wait=off")
  fi
  timeout 150 "${prio[@]}" qemu-system-x86_64 -nodefaults -no-user-config -machine pc "${accel[@]}" -smp 2 -m 768 \
    -display none -no-reboot -kernel "$cache/vmlinux" -initrd "$work/initrd.cpio" -append "$append" \
    -serial "file:$dir/console.log" -device isa-debug-exit,iobase=0xf4,iosize=0x04 "${devices[@]}" \
    > "$dir/qemu.log" 2>&1 &
  echo $! > "$dir/pid"
  if [ "$name" = lockdown ]; then
    # Nothing in a locked-down guest may write the port: the host strobes it.
    "$build/sigtrace-vmtool" monitor-strobe "$sockets/$name.sock" 0x378 2000 > "$dir/strobe.log" 2>&1 &
    echo $! > "$dir/strober.pid"
  fi
}

boots=$(echo "$SCENARIOS" | awk -v only="$only" 'NF && (only == "" || $1 == only) { print $2 }' | sort -u)
for b in $boots; do boot "$b"; done
# A guest that has printed its results gets 5 s to end by itself.
for b in $boots; do
  pid=$(cat "$work/$b/pid")
  while kill -0 "$pid" 2> /dev/null && ! grep -qa '^VMDONE' "$work/$b/console.log" 2> /dev/null; do sleep 0.2; done
  for _ in $(seq 25); do kill -0 "$pid" 2> /dev/null || break; sleep 0.2; done
  if kill -0 "$pid" 2> /dev/null; then
    echo "vm test: the $b guest did not end after its results; stopped" > "$work/$b/stopped"
    kill "$pid" 2> /dev/null  # timeout passes it on to QEMU
  fi
done
for b in $boots; do
  wait "$(cat "$work/$b/pid")"
  echo "$?" > "$work/$b/rc"
  [ -f "$work/$b/strober.pid" ] && kill "$(cat "$work/$b/strober.pid")" 2> /dev/null
done
t1=$(date +%s.%N)

# Results: the guest's lines, the host's check of the port files.
failed=0
printf '%-10s %-8s %s\n' scenario result "measured / reason"
while read -r name bootname _; do
  [ -n "$name" ] || continue
  [ -z "$only" ] || [ "$only" = "$name" ] || continue
  dir="$work/$bootname"
  line=$(tr -d '\r' < "$dir/console.log" | grep -a "^VMRESULT $name " | head -1)
  result=$(echo "$line" | awk '{ print $3 }')
  detail=$(echo "$line" | cut -d' ' -f4-)
  if [ -z "$line" ]; then
    result=FAIL
    last=$(tr -d '\r' < "$dir/console.log" | grep -a '^VMINFO ' | tail -1 | cut -d' ' -f2-)
    detail="no result from the guest (QEMU exit $(cat "$dir/rc"); last sign: ${last:-none}; see $dir/console.log)"
  elif [ "$result" = PASS ]; then
    for want in $(tr -d '\r' < "$dir/console.log" | awk -v n="$name" '$1 == "VMLPT" && $2 == n { print $3 }'); do
      if ! grep -qa -- "$want" "$dir/lpt.out"; then
        result=FAIL
        detail="the port's host file lacks \"$want\" written with -o (it holds $(head -c 40 "$dir/lpt.out" | od -An -c | tr -s ' ' | head -c 120))"
      else
        detail="host file has \"$want\"; $detail"
      fi
    done
  fi
  ms=$(tr -d '\r' < "$dir/console.log" | awk -v n="$name" '$1 == "VMTIME" && $2 == n { print $3 }')
  printf '%-10s %-8s %s%s\n' "$name" "$result" "${ms:+[$ms ms] }" "$detail"
  [ "$result" = PASS ] || failed=1
done <<< "$SCENARIOS"
for b in $boots; do
  booted=$(tr -d '\r' < "$work/$b/console.log" | awk '$1 == "VMBOOTED" { print $2 }')
  done_at=$(tr -d '\r' < "$work/$b/console.log" | awk '$1 == "VMDONE" { print $2 }')
  [ -f "$work/$b/stopped" ] && cat "$work/$b/stopped"
  echo "boot $b: init at ${booted:-?} s, scenarios done at ${done_at:-?} s of guest uptime; QEMU exit $(cat "$work/$b/rc")"
done
echo "whole run $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }') s (logs in $work)"
exit $failed
