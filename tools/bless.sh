#!/bin/sh
# Gives a built sigtrace raw port I/O and real-time priority for the members
# of the group lp only, as privileged tools are set up: the file becomes
# root's and lp's, only they may execute it and only root may write it, then
# it gets its capabilities. Run it as root after each rebuild (the linker
# writes a new file, which has no capabilities):
#   sudo tools/bless.sh [FILE]        (default build/sigtrace)
# It refuses a link and a file that others than root could still write.
set -u

file="${1:-build/sigtrace}"
group=lp
caps=cap_sys_rawio,cap_sys_nice+ep

refuse() {
  echo "bless: $file: $*; not blessed" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || { echo "bless: run it as root: sudo $0 $file" >&2; exit 1; }
command -v setcap > /dev/null || { echo "bless: setcap not found (package libcap2-bin)" >&2; exit 1; }
[ -L "$file" ] && refuse "a symbolic link: bless the file itself"
[ -f "$file" ] || refuse "no such file"
grep -q "^$group:" /etc/group || refuse "there is no group $group"

# Any capabilities it already has go first: nothing is blessed until the
# checks below have passed.
setcap -r "$file" 2> /dev/null
chown "root:$group" "$file" || refuse "cannot make it root's"
chmod 0750 "$file" || refuse "cannot restrict it to root and $group"

# What the file system made of that: root owns it, neither the group nor the
# others may write it, and no access list lets anyone else write it.
owner=$(stat -c %u "$file")
mode=$(stat -c %a "$file")
[ "$owner" = 0 ] || refuse "it still belongs to user $owner (a file system that keeps its own owners?)"
[ $((0$mode & 022)) -eq 0 ] || refuse "its group or others may still write it (mode $mode)"
if command -v getfacl > /dev/null; then
  # Named users and the groups write where their entry and the mask both allow it.
  writers=$(getfacl -cpE "$file" 2> /dev/null | awk -F: '
    { kind[NR] = $1; name[NR] = $2; perm[NR] = $3 }
    $1 == "mask" { mask = $3 }
    END {
      for (i = 1; i <= NR; i++)
        if (((kind[i] == "user" && name[i] != "") || kind[i] == "group") && substr(perm[i], 2, 1) == "w" &&
            (mask == "" || substr(mask, 2, 1) == "w"))
          print kind[i] ":" name[i]
    }')
  [ -z "$writers" ] || refuse "its access list lets others write it: $writers"
fi

setcap "$caps" "$file" || refuse "setcap failed"
echo "bless: $file: root:$group, mode 0750, $caps"
