#!/bin/sh
# The virtual PC's /init: loads the parport drivers, then runs the scenarios
# of this boot and prints one line per scenario on the console:
#   VMRESULT <scenario> PASS|FAIL <what it measured or what went wrong>
#   VMLPT <scenario> <text>   bytes the host's port file must contain, in order
# The kernel command line chooses: vmboot=parport|lockdown|noport and
# vmonly=<scenario> (empty: all of this boot's scenarios).
export PATH=/bin:/usr/bin:/usr/sbin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
mount -t securityfs security /sys/kernel/security 2>/dev/null
exec > /dev/console 2>&1
echo "VMBOOTED $(cut -d' ' -f1 /proc/uptime)"

for m in parport parport_pc ppdev evdev uinput; do
  insmod /lib/vm/$m.ko || echo "VMINFO insmod $m failed"
done
# What udev would do: the lp group owns the parallel ports, input is the user's.
chgrp lp /dev/parport* 2>/dev/null && chmod 660 /dev/parport*
BASE=0x378
export HOME=/tmp LANG=C.UTF-8
SIGTRACE=/usr/bin/sigtrace
VMTOOL=/usr/bin/sigtrace-vmtool

# The keyboard exists before any program starts (no udev to announce it later).
mkfifo /tmp/keys
$VMTOOL keys < /tmp/keys > /tmp/keys.log 2>&1 &
exec 9> /tmp/keys
KEYN=0
n=0
while ! grep -q ready /tmp/keys.log && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done
chmod 666 /dev/input/event* 2>/dev/null

# --- helpers ---------------------------------------------------------------
RESULT_FAILS=""
pass() { echo "VMINFO $SCEN checked at $(cut -d' ' -f1 /proc/uptime) s"; echo "VMRESULT $SCEN PASS $*"; }
fail() { echo "VMRESULT $SCEN FAIL $*"; RESULT_FAILS="$RESULT_FAILS $SCEN"; }
now_ms() { awk '{ printf "%d", $1 * 1000 }' /proc/uptime; }

key() {  # key list as "alt+f c", or "type TEXT"; returns when typed
  echo "$*" >&9
  KEYN=$((KEYN + 1))
  local n=0
  while [ "$(cat /tmp/keys.ack 2>/dev/null)" != "$KEYN" ] && [ $n -lt 400 ]; do sleep 0.02; n=$((n + 1)); done
}

# Command prefixes that run a program as an ordinary user (exec'ed: same pid).
AS_USER="$VMTOOL as 1000 1000 -"
AS_LPUSER="$VMTOOL as 1001 1001 7"
# The ordinary user as a member of lp: who may run the blessed copy.
AS_CAPUSER="$VMTOOL as 1000 1000 7"

# Starts the window program in the current directory: start_window RUNNER ARGS...
# (RUNNER: a command prefix such as $AS_USER, or "" for root). Sets PROG.
# The window counts as open when SDL saved its first frame; with
# FRAMES_OPTIONAL=1 a program still running after 8 s without one also does.
start_window() {
  local runner="$1"
  shift
  rm -f SDL_window*.bmp
  SDL_VIDEODRIVER=evdev SDL_AUDIODRIVER=dummy SDL_VIDEO_DUMMY_SAVE_FRAMES=1 $runner "$@" > program.log 2>&1 &
  PROG=$!
  local n=0
  while ! ls SDL_window*.bmp > /dev/null 2>&1 && [ $n -lt 160 ]; do
    kill -0 $PROG 2>/dev/null || return 1
    sleep 0.05
    n=$((n + 1))
  done
  # No frames but still running: the program may not write where it started
  # (which its scenario then reports); go on without the screen.
  ls SDL_window*.bmp > /dev/null 2>&1 || { [ "${FRAMES_OPTIONAL:-0}" = 1 ] && kill -0 $PROG 2>/dev/null; } || return 1
  sleep 0.3
  echo "VMINFO $SCEN window up at $(cut -d' ' -f1 /proc/uptime) s"
  return 0
}

# Ends the window program with Alt+X (killed after 5 s).
stop_window() {
  key alt+x
  local n=0
  while kill -0 $PROG 2>/dev/null && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done
  kill -9 $PROG 2>/dev/null
  wait $PROG 2>/dev/null
  rm -f SDL_window*.bmp
}

# The text after PREFIX on the newest frame, waiting up to $2 tenths of a second.
screen_text() {
  local n=0 frame
  while [ $n -le "${2:-30}" ]; do
    frame=$(ls SDL_window*.bmp 2>/dev/null | tail -1)
    if [ -n "$frame" ] && $VMTOOL screen "$frame" "$1" 2>/dev/null; then return 0; fi
    sleep 0.1
    n=$((n + 1))
  done
  return 1
}

wait_file() {  # file, tenths of a second
  local n=0
  while [ ! -s "$1" ] && [ $n -lt "${2:-50}" ]; do sleep 0.1; n=$((n + 1)); done
  [ -s "$1" ]
}

# Waits up to 10 s for the sign that a recording runs: the recorder turns
# the port's data lines into inputs (the control register's direction bit).
wait_recording() {
  local n=0
  while [ $(( $($VMTOOL inb $((BASE + 2))) & 0x20 )) -eq 0 ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done
  echo "VMINFO $SCEN recording since $(cut -d' ' -f1 /proc/uptime) s (control register $($VMTOOL inb $((BASE + 2))))"
}

# A recording of the strobed port: Collect, then, once it records, 2 s of
# 2 ms pulses, and a key stops it after them: the strober's periods are those
# of the recording's time. Leaves _tmp.dat and sets GAPS to the gap report on
# screen, RTSTATE to the recording's scheduling and NOTICE to a real-time
# refusal.
PERIOD_US=2000
collect_strobed() {
  key alt+f c
  wait_recording
  $VMTOOL strobe $BASE $PERIOD_US 2000 > strobe.log 2>&1 &
  local strober=$!
  sleep 0.5
  # While it records: how its threads are scheduled, what it has locked, and
  # what the message line says about that.
  local fifo=0 task
  for task in /proc/$PROG/task/*; do
    [ "$(awk '{ print $41 }' $task/stat 2>/dev/null)" = 1 ] && fifo=$((fifo + 1))
  done
  RTSTATE="$fifo SCHED_FIFO thread(s), $(awk '/^VmLck/ { print $2 " " $3 }' /proc/$PROG/status) locked"
  NOTICE=$(screen_text "recording without" 3)
  wait $strober 2>/dev/null
  key space
  wait_file _tmp.dat 50
  echo "VMINFO $SCEN recorded at $(cut -d' ' -f1 /proc/uptime) s"
  GAPS=$(screen_text "longest gap" 20)
}

# Checks line 15 in FILE, BUSY, against the strobes as the strober's clock
# saw them (strobe.log; a busy host can stall the strober, and the recording
# must then show the stalled times): its rising edges span the time from the
# strober's first pulse to its last within 5 %. A busy host can also pause
# the recorder's virtual CPU for longer than a period, and the emulated port
# holds BUSY only until the next strobe, so single periods can come out late
# or lost; the span stays. Line 14, ACK, is shown: its pulse lasts one read,
# and the recording's first reads can end one that an earlier recording left.
# Sets PERIODS; returns 1 (and calls fail) otherwise.
check_periods() {
  PERIODS=""
  local out span
  span=$(sed -n 's/.*, span \([0-9.]*\) us.*/\1/p' strobe.log 2>/dev/null)
  [ -n "$span" ] || { fail "$1: the strober told no span: $(cat strobe.log 2>/dev/null)"; return 1; }
  if ! out=$($VMTOOL period "$1" 15 "$span"); then
    fail "$1: line 15: $out; $(cat strobe.log 2>/dev/null)"
    return 1
  fi
  PERIODS="line 15 $out"
  if ! out=$($VMTOOL period "$1" 14); then
    fail "$1: line 14: $out"
    return 1
  fi
  PERIODS="$PERIODS, line 14 $out"
  return 0
}

# A recording with -c of a second of strobes: record_c RUNNER NAME HOW, HOW
# the stop after the strober ended: eof (its standard input closed), byte (one
# byte written to it), term (SIGTERM) or self (none: it ends by its options). Sets RC, STOP_MS (the stop until its
# exit), SUMMARY (its standard output), NOTICES (its error stream) and
# CONTROL (the control register before, during and after the recording).
record_c() {
  local runner="$1" name="$2" how="$3" control
  rm -f rec.fifo
  mkfifo rec.fifo
  control=$($VMTOOL inb $((BASE + 2)))
  local t1
  $runner $SIGTRACE ${REC_OPTS:-} -c "$name" < rec.fifo > "$name.out" 2> "$name.err" &
  local rec=$!
  # Its input stays open (and silent) until the stop.
  exec 8> rec.fifo
  # The strobes start once it records, and it stops after them.
  wait_recording
  control="$control $($VMTOOL inb $((BASE + 2)))"
  $VMTOOL strobe $BASE $PERIOD_US "${STROBE_MS:-1000}" > strobe.log 2>&1 &
  local strober=$!
  wait $strober 2>/dev/null
  t1=$(now_ms)
  case "$how" in
    eof) exec 8>&- ;;
    byte) printf q >&8 ;;
    term) kill -TERM $rec ;;
    self) ;;
  esac
  # A recorder that does not end within 10 s of the stop is shown and killed.
  local n=0
  while kill -0 $rec 2>/dev/null && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
  if kill -0 $rec 2>/dev/null; then
    echo "VMINFO $SCEN -c $name still runs 10 s after the stop by $how: $(grep -h '^State' /proc/$rec/status) $(tr '\n' ' ' < /proc/$rec/stack 2>/dev/null | cut -c1-200)"
    kill -KILL $rec
  fi
  wait $rec
  RC=$?
  STOP_MS=$(( $(now_ms) - t1 ))
  exec 8>&-
  CONTROL="$control $($VMTOOL inb $((BASE + 2)))"
  SUMMARY=$(cat "$name.out")
  NOTICES=$(tr '\n' ' ' < "$name.err")
  echo "VMINFO $SCEN -c $name stopped by $how at $(cut -d' ' -f1 /proc/uptime) s"
}

# Checks what record_c left of FILE (NAME.DAT): exit 0 within 2 s of the stop,
# the data lines inputs while it recorded and put back after, the strobe
# periods, -e, and the summary line: the file's sample count, the names of
# lines 14 and 15, the gap report. Sets CHECKED and HZ (the file's counter
# frequency); calls fail on a fault.
check_record_c() {
  local name="$1" how="$2" file="$1.DAT"
  [ $RC -eq 0 ] || { fail "-c stopped by $how ended with $RC: $SUMMARY $NOTICES"; return 1; }
  [ $STOP_MS -le 2000 ] || { fail "-c took $STOP_MS ms to end after the stop by $how"; return 1; }
  [ -s "$file" ] || { fail "-c stopped by $how wrote no $file (in $(ls | tr '\n' ' '))"; return 1; }
  # Control bit 5: the data lines are inputs while it records, and after it
  # as they were before.
  local before during after
  read -r before during after <<EOF_CONTROL
$CONTROL
EOF_CONTROL
  [ $((during & 0x20)) -ne 0 ] || { fail "-c recorded with the control register at $during: the data lines not inputs"; return 1; }
  [ $((before & 0x20)) -eq $((after & 0x20)) ] ||
    { fail "-c left the control register at $after (it was $before): the data lines' direction not put back"; return 1; }
  check_periods "$file" || return 1
  $SIGTRACE -e "$file" > e.log 2>&1 && [ -s "$name.ASC" ] || { fail "-e $file failed: $(cat e.log)"; return 1; }
  [ "$(grep -c . "$name.out")" = 1 ] || { fail "-c stopped by $how printed not one line: \"$SUMMARY\""; return 1; }
  local samples
  samples=$($VMTOOL period "$file" 15 | sed -n 's/.*; \([0-9]*\) samples at.*/\1/p')
  HZ=$($VMTOOL period "$file" 15 | sed -n 's/.* samples at \([0-9]*\) Hz.*/\1/p')
  case "$SUMMARY" in
    "$samples samples in "*"; lines changed: "*"; longest gap between reads "*" gaps over 50µs; "*" reads/s, shortest interval "*"; $samples samples written to $file") ;;
    *) fail "-c summary \"$SUMMARY\" is not \"$samples samples in ...; lines changed: ...; longest gap between reads ... gaps over 50µs; ... reads/s, shortest interval ...; $samples samples written to $file\""; return 1 ;;
  esac
  local line lname
  for line in 14 15; do
    lname=$($VMTOOL name "$file" $line) || { fail "$lname"; return 1; }
    case "$SUMMARY" in
      *"lines changed: "*"$lname"*"; longest gap"*) ;;
      *) fail "-c summary \"$SUMMARY\" does not name line $line ($lname)"; return 1 ;;
    esac
  done
  CHECKED="stopped by $how: exit 0 $STOP_MS ms after, \"$SUMMARY\"; $PERIODS; control register $before before, $during while recording, $after after"
}

new_dir() {  # directory for a scenario, owned by $2 (default root)
  rm -rf "$1"
  mkdir -p "$1"
  cp /usr/share/sigtrace/demo.dat "$1/"
  chown -R "${2:-root}" "$1"
  cd "$1" || return
}

# --- scenarios -------------------------------------------------------------
scenario_root() {
  new_dir /tmp/root
  $SIGTRACE -o0,0x53 -o2,0x0d -o2,0x0c -o0,0x49 -o2,0x0d -o2,0x0c -o0,0x47 -o2,0x0d -o2,0x0c -e demo.dat > o.log 2>&1
  local rc=$?
  [ $rc -eq 0 ] || { fail "-o writes ended with $rc: $(cat o.log)"; return; }
  echo "VMLPT $SCEN SIG"
  # Root's writes are not confined: the POST code port, and the CMOS byte
  # selected behind the clock's data register, which reads back written.
  $SIGTRACE -o0x80,1 -e demo.dat > o80.log 2>&1
  rc=$?
  [ $rc -eq 0 ] || { fail "root's -o0x80,1 ended with $rc: $(cat o80.log)"; return; }
  $VMTOOL cmos set 0x4a 0x5a
  $SIGTRACE -b0x70 -o1,0xa5 -e demo.dat > o71.log 2>&1
  rc=$?
  local cmos
  cmos=$($VMTOOL cmos get 0x4a)
  [ $rc -eq 0 ] && [ "$cmos" = 0xa5 ] || { fail "root's -b0x70 -o1,0xa5 ended with $rc, CMOS byte $cmos: $(cat o71.log)"; return; }
  start_window "" $SIGTRACE || { fail "the window did not open: $(cat program.log)"; return; }
  collect_strobed
  stop_window
  [ -s _tmp.dat ] || { fail "Collect wrote no _tmp.dat: $(cat program.log)"; return; }
  check_periods _tmp.dat || return
  $SIGTRACE -e _tmp.dat > e.log 2>&1 || { fail "-e _tmp.dat failed: $(cat e.log)"; return; }
  [ -s _tmp.ASC ] || { fail "-e wrote no _tmp.ASC"; return; }
  [ -n "$GAPS" ] || { fail "no gap report on the screen after Collect ($PERIODS)"; return; }
  case "$RTSTATE" in
    0\ *|*" 0 kB locked") fail "root's recording is not real-time with locked memory: $RTSTATE; \"$NOTICE\""; return ;;
  esac
  [ -z "$NOTICE" ] || { fail "root's recording says \"$NOTICE\""; return; }
  pass "-o0x80,1 and -b0x70 -o1,0xa5 written (CMOS byte $cmos); $PERIODS; gap report \"$GAPS\"; while recording $RTSTATE; $(cat strobe.log)"
}

scenario_sudo() {
  new_dir /tmp/home-user user
  chmod 755 /tmp/home-user
  # Without write access here the program cannot save its frames either.
  FRAMES_OPTIONAL=1
  start_window "" $SIGTRACE demo.dat || { FRAMES_OPTIONAL=0; fail "the window did not open: $(cat program.log)"; return; }
  FRAMES_OPTIONAL=0
  collect_strobed
  key F2
  key type saved
  key Return
  key alt+f p
  key type saved
  key Return
  wait_file saved.ASC 30
  stop_window
  local missing=""
  for f in _tmp.dat saved.DAT saved.ASC; do [ -s $f ] || missing="$missing $f"; done
  [ -z "$missing" ] || { fail "not written in a user's directory:$missing ($(cat program.log))"; return; }
  check_periods _tmp.dat || return
  pass "_tmp.dat, saved.DAT, saved.ASC written; $PERIODS"
}

# One -o run of the blessed copy by its user that must be refused: exit 5,
# the confinement's line, nothing exported after it. Sets REFUSAL.
CONFINED="not a register of a parallel port (only root may write other ports)"
refused_o() {  # port as the message writes it, then the options
  local port="$1" rc
  shift
  rm -f demo.ASC
  $AS_CAPUSER /tmp/capbin/sigtrace "$@" -e demo.dat > o.log 2>&1
  rc=$?
  [ $rc -eq 5 ] || { fail "$* ended with $rc, not 5: $(cat o.log)"; return 1; }
  [ "$(tail -1 o.log)" = "cannot write port $port: $CONFINED" ] || { fail "$* said \"$(tail -1 o.log)\""; return 1; }
  [ ! -e demo.ASC ] || { fail "$* went on to export after its refusal"; return 1; }
  REFUSAL="$REFUSAL${REFUSAL:+, }$*: exit 5"
}

scenario_setcap() {
  mkdir -p /tmp/capbin
  cp $SIGTRACE /tmp/capbin/sigtrace
  cp "$(dirname $SIGTRACE)/sigtrace-sdl.so" /tmp/capbin/  # the window module goes with it
  chown 1000:1000 /tmp/capbin/sigtrace
  chmod 0777 /tmp/capbin/sigtrace
  # The set-up of docs/port-access.md: the file root's and lp's, 0750, then the capabilities.
  sh /usr/share/sigtrace/bless.sh /tmp/capbin/sigtrace > /tmp/bless.log 2>&1 || { fail "bless: $(cat /tmp/bless.log)"; return; }
  local perms
  perms=$(stat -c '%U:%G %a' /tmp/capbin/sigtrace)
  [ "$perms" = "root:lp 750" ] || { fail "the blessed file is $perms, not root:lp 750"; return; }
  ln -s /tmp/capbin/sigtrace /tmp/capbin/link
  sh /usr/share/sigtrace/bless.sh /tmp/capbin/link > /tmp/bless-link.log 2>&1 && { fail "bless took a symbolic link"; return; }
  new_dir /tmp/user user
  # A user outside lp may not run it at all.
  $AS_USER /tmp/capbin/sigtrace -o0x80,1 -e demo.dat > noexec.log 2>&1 && { fail "a user outside lp ran the blessed file"; return; }
  [ ! -e demo.ASC ] || { fail "a user outside lp ran the blessed file: demo.ASC written"; return; }
  # Its privilege reaches the parallel port's registers only. The CMOS byte
  # selected behind the clock's data register shows whether 0x71 was written.
  REFUSAL=""
  refused_o 0080 -o0x80,1 || return
  refused_o 0060 -b0x60 -o0,1 || return
  $VMTOOL cmos set 0x4a 0x5a
  refused_o 0071 -b0x70 -o1,0 || return
  local cmos
  cmos=$($VMTOOL cmos get 0x4a)
  [ "$cmos" = 0x5a ] || { fail "-b0x70 -o1,0 was refused, but the CMOS byte behind 0x71 is $cmos, not 0x5a"; return; }
  # A recording with such a base is refused as well, before it touches a port.
  $AS_CAPUSER /tmp/capbin/sigtrace -b0x70 -c cmos < /dev/null > c.out 2> c.err
  local rc=$?
  [ $rc -eq 5 ] || { fail "-b0x70 -c ended with $rc, not 5: $(cat c.out c.err)"; return; }
  grep -q "$CONFINED" c.err || { fail "-b0x70 -c said \"$(cat c.err)\""; return; }
  [ ! -e cmos.DAT ] || { fail "-b0x70 -c wrote cmos.DAT"; return; }
  cmos=$($VMTOOL cmos get 0x4a)
  [ "$cmos" = 0x5a ] || { fail "-b0x70 -c was refused, but the CMOS byte behind 0x71 is $cmos, not 0x5a"; return; }
  # The parallel port itself stays the user's: -o strobes it (the host's port
  # file shows the bytes) and Collect records.
  $AS_CAPUSER /tmp/capbin/sigtrace -o0,0x43 -o2,0x0d -o2,0x0c -o0,0x41 -o2,0x0d -o2,0x0c -o0,0x50 -o2,0x0d -o2,0x0c \
    -e demo.dat > o.log 2>&1
  rc=$?
  [ $rc -eq 0 ] || { fail "-o to the port's registers ended with $rc: $(cat o.log)"; return; }
  echo "VMLPT $SCEN CAP"
  start_window "$AS_CAPUSER" /tmp/capbin/sigtrace || { fail "the window did not open: $(cat program.log)"; return; }
  local capeff
  capeff=$(awk '/^CapEff/ { print $2 }' /proc/$PROG/status)
  collect_strobed
  local capeff2
  capeff2=$(awk '/^CapEff/ { print $2 }' /proc/$PROG/status)
  stop_window
  [ "$capeff" = 0000000000000000 ] && [ "$capeff2" = 0000000000000000 ] ||
    { fail "CapEff while running: $capeff, after Collect: $capeff2"; return; }
  [ -s _tmp.dat ] || { fail "Collect wrote no _tmp.dat: $(cat program.log)"; return; }
  local owner
  owner=$(stat -c %U:%G _tmp.dat)
  [ "$owner" = user:user ] || { fail "_tmp.dat belongs to $owner"; return; }
  check_periods _tmp.dat || return
  pass "blessed $perms, outside lp not run, link refused; $REFUSAL, -b0x70 -c: exit 5; CMOS byte kept $cmos;" \
    "CapEff $capeff while running and $capeff2 after Collect; _tmp.dat $owner; $PERIODS"
}

scenario_lp() {
  new_dir /tmp/lp lpuser
  $AS_LPUSER $SIGTRACE -o0,0x4c -o2,0x0d -o2,0x0c -o0,0x50 -o2,0x0d -o2,0x0c -e demo.dat > o.log 2>&1
  local rc=$?
  [ $rc -eq 0 ] || { fail "-o through ppdev ended with $rc: $(cat o.log)"; return; }
  echo "VMLPT $SCEN LP"
  $AS_LPUSER $SIGTRACE -o0x80,0 -e demo.dat > o80.log 2>&1
  rc=$?
  [ $rc -eq 5 ] || { fail "-o0x80 without raw port I/O ended with $rc, not 5: $(cat o80.log)"; return; }
  [ -s o80.log ] || { fail "-o0x80 exited 5 without a message"; return; }
  start_window "$AS_LPUSER" $SIGTRACE || { fail "the window did not open: $(cat program.log)"; return; }
  collect_strobed
  stop_window
  [ -s _tmp.dat ] || { fail "Collect through ppdev wrote no _tmp.dat: $(cat program.log)"; return; }
  check_periods _tmp.dat || return
  [ -n "$NOTICE" ] || { fail "no \"recording without real-time priority\" notice for an ordinary user ($RTSTATE)"; return; }
  pass "$PERIODS; while recording $RTSTATE, \"$NOTICE\"; -o0x80: exit 5 \"$(tail -1 o80.log)\""
}

scenario_busy() {
  new_dir /tmp/busy lpuser
  $VMTOOL claim /dev/parport0 60 > claim.log 2>&1 &
  local holder=$!
  local n=0
  while ! grep -q claimed claim.log && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
  grep -q claimed claim.log || { fail "the second process could not claim the port: $(cat claim.log)"; kill $holder; return; }
  start_window "$AS_LPUSER" $SIGTRACE demo.dat ||
    { fail "no window within 8 s while another process held the port: $(cat program.log)"; kill -9 $PROG; kill $holder; return; }
  local t0 text t1
  t0=$(now_ms)
  key alt+f c
  text=$(screen_text "parallel port busy" 30)
  t1=$(now_ms)
  key F2
  key type kept
  key Return
  wait_file kept.DAT 30
  stop_window
  kill $holder 2>/dev/null
  wait $holder 2>/dev/null
  [ -n "$text" ] || { fail "Collect showed no \"parallel port busy\" message in 3 s: $(cat program.log)"; return; }
  local ms=$((t1 - t0))
  [ $ms -le 1500 ] || { fail "the busy port was reported after $ms ms"; return; }
  [ -s kept.DAT ] || { fail "busy reported after $ms ms, but the shown capture was not kept: Save wrote nothing"; return; }
  $SIGTRACE -e kept.DAT > /dev/null 2>&1 && $SIGTRACE -e demo.dat > /dev/null 2>&1
  cmp -s kept.ASC demo.ASC || { fail "the capture shown after Collect differs from the opened one"; return; }
  pass "\"$text\" seen $ms ms after the Collect key; shown capture kept"
}

scenario_lockdown() {
  new_dir /tmp/lockdown
  local mode
  mode=$(cat /sys/kernel/security/lockdown 2>/dev/null)
  case "$mode" in *"[integrity]"*) ;; *) fail "kernel not locked down (lockdown: $mode)"; return ;; esac
  local probe
  probe=$($VMTOOL rawprobe $BASE) && { fail "raw port I/O allowed under lockdown"; return; }
  # The host pulses STROBE through QEMU's monitor: nothing in here may.
  start_window "" $SIGTRACE || { fail "the window did not open: $(cat program.log)"; return; }
  key alt+f c
  sleep 1.5
  key space
  wait_file _tmp.dat 50
  local gaps
  gaps=$(screen_text "longest gap" 20)
  stop_window
  [ -s _tmp.dat ] || { fail "Collect through ppdev wrote no _tmp.dat: $(cat program.log)"; return; }
  local out
  out=$($VMTOOL period _tmp.dat 15) || { fail "no strobed changes recorded: $out"; return; }
  pass "$probe; recorded through ppdev: line 15 $out; gap report \"$gaps\""
}

scenario_noport() {
  new_dir /tmp/noport
  # Port 0 is the DMA controller's: a write there would show in its register.
  $VMTOOL dma0 set 0x1234
  $SIGTRACE -o0,0x41 -e demo.dat > o.log 2>&1
  local rc=$?
  local dma
  dma=$($VMTOOL dma0 get)
  [ "$dma" = 0x1234 ] || { fail "-o without a port wrote to the DMA controller (channel 0 address $dma, was 0x1234)"; return; }
  [ $rc -eq 5 ] || { fail "-o without a port ended with $rc, not 5: $(cat o.log)"; return; }
  [ ! -e demo.ASC ] || { fail "-o without a port went on to export"; return; }
  grep -q "no parallel port" o.log || { fail "-o without a port: message \"$(cat o.log)\""; return; }
  start_window "" $SIGTRACE demo.dat || { fail "the window did not open: $(cat program.log)"; return; }
  key alt+f c
  local text
  text=$(screen_text "No parallel port" 30)
  stop_window
  [ -n "$text" ] || { fail "Collect did not say that there is no port"; return; }
  pass "-o: exit 5 \"$(tail -1 o.log)\", DMA channel 0 untouched; Collect: \"$text\""
}

scenario_rec_root() {
  new_dir /tmp/rec-root
  record_c "" closed eof
  check_record_c closed eof || return
  local first="$CHECKED" notices="$NOTICES"
  # Root records in real time (QEMU's counter may still be called unsteady).
  case "$NOTICES" in *"recording without"*) fail "root's -c said \"$NOTICES\""; return ;; esac
  local hz="$HZ"
  record_c "" termed term
  check_record_c termed term || return
  case "$NOTICES" in *"recording without"*) fail "root's -c stopped by SIGTERM said \"$NOTICES\""; return ;; esac
  # Each run measures the counter anew: on one machine they agree.
  awk -v a="$hz" -v b="$HZ" 'BEGIN { exit !(a <= b * 1.01 && b <= a * 1.01) }' ||
    { fail "the counter measured at $hz Hz in one run and $HZ Hz in the next"; return; }
  pass "$first; $CHECKED; $(cat strobe.log); first error stream \"$notices\""
}

scenario_rec_lp() {
  new_dir /tmp/rec-lp lpuser
  record_c "$AS_LPUSER" keyed byte
  check_record_c keyed byte || return
  local owner
  owner=$(stat -c %U:%G keyed.DAT)
  [ "$owner" = lpuser:lpuser ] || { fail "keyed.DAT belongs to $owner"; return; }
  pass "keyed.DAT $owner; $CHECKED; error stream \"$NOTICES\""
}

# -c where it cannot record: RUNNER, the text its message must hold. Exit 5
# within a second, the message, no file. Sets REFUSED.
refused_c() {
  local runner="$1" want="$2" t0 ms rc
  t0=$(now_ms)
  $runner $SIGTRACE -c refused < /dev/null > refused.out 2> refused.err
  rc=$?
  ms=$(( $(now_ms) - t0 ))
  local msg
  msg=$(cat refused.out refused.err | tr '\n' ' ')
  [ $rc -eq 5 ] || { fail "-c ended with $rc, not 5: $msg"; return 1; }
  grep -q "$want" refused.err || { fail "-c exited 5 saying \"$msg\", not \"$want...\""; return 1; }
  [ $ms -le 1000 ] || { fail "-c took $ms ms to exit 5"; return 1; }
  local left
  left=$(ls | grep -v '^refused\.\(out\|err\)$' | grep -v '^demo\.dat$' | tr '\n' ' ')
  [ -z "$left" ] || { fail "-c exited 5 but left $left"; return 1; }
  REFUSED="exit 5 after $ms ms, \"$(tail -1 refused.err)\", no file"
}

# A long, triggered recording: -n beyond a .DAT streams into NAME.LDAT, the
# trigger (line 15 rising) keeps its 10% share from before, and -l ends the
# recording 500 ms after it.
scenario_rec_long() {
  new_dir /tmp/rec-long
  # The strobes end well before the recording does, 500 ms after the first
  # (a stalled strober takes longer than it was told).
  STROBE_MS=200 REC_OPTS="-n20K -t15=r -l500ms" record_c "" long self
  [ "$RC" -eq 0 ] || { fail "-n20K -t15=r -l500ms -c long ended with $RC: $NOTICES"; return; }
  [ -s long.LDAT ] || { fail "-n20K -c long wrote no long.LDAT: $SUMMARY"; return; }
  case "$SUMMARY" in
    *"; trigger at sample "*"; "*" samples written to long.LDAT") ;;
    *) fail "-c summary \"$SUMMARY\" tells no trigger or no samples written to long.LDAT"; return ;;
  esac
  local trig ms
  trig=$($VMTOOL trigger long.LDAT 15) || { fail "long.LDAT: $trig"; return; }
  ms=$(echo "$trig" | sed -n 's/.*, \([0-9.]*\) ms after it/\1/p')
  awk -v m="$ms" 'BEGIN { exit !(m == 500.0) }' || { fail "long.LDAT ends $ms ms after its trigger, not at -l500ms ($trig)"; return; }
  check_periods long.LDAT || return
  pass "trigger: $trig; $PERIODS; \"$SUMMARY\""
}

scenario_rec_busy() {
  new_dir /tmp/rec-busy lpuser
  $VMTOOL claim /dev/parport0 60 > /tmp/claim.log 2>&1 &
  local holder=$!
  local n=0
  while ! grep -q claimed /tmp/claim.log && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
  grep -q claimed /tmp/claim.log || { fail "the second process could not claim the port: $(cat /tmp/claim.log)"; kill $holder; return; }
  refused_c "$AS_LPUSER" "parallel port busy: "
  local ok=$?
  kill $holder 2>/dev/null
  wait $holder 2>/dev/null
  [ $ok -eq 0 ] && pass "$REFUSED"
}

scenario_rec_noport() {
  new_dir /tmp/rec-noport
  refused_c "" "No parallel port" && pass "$REFUSED"
}

case "$vmboot" in
  parport) SCENARIOS="root sudo setcap lp busy rec_root rec_lp rec_long rec_busy" ;;
  lockdown) SCENARIOS="lockdown" ;;
  noport) SCENARIOS="noport rec_noport" ;;
  *) SCENARIOS="" ; echo "VMINFO unknown vmboot=$vmboot" ;;
esac
for SCEN in $SCENARIOS; do
  [ -z "$vmonly" ] || [ "$vmonly" = "$SCEN" ] || continue
  t=$(now_ms)
  scenario_$SCEN
  echo "VMTIME $SCEN $(( $(now_ms) - t )) ms"
  cd /
done
echo "VMDONE $(cut -d' ' -f1 /proc/uptime)"
exec 9>&-
[ -z "$RESULT_FAILS" ] && code=0 || code=1
echo VMEXIT $code
$VMTOOL exit $code
echo "VMINFO no exit device"
poweroff -f
