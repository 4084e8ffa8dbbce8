#!/usr/bin/env bash
# A guided tour of tavctl on a fresh platform root: a store, a configuration with groups, items
# made from programs of this machine, policies and recipients; listed, exported, delivered to the
# registry's program menu and to the freedesktop menu, launched, archived and loaded back; then
# the events. Every step prints the command it runs and what that command printed.
#
#   tools/demo/tour.sh [ROOT]
#
# ROOT: the platform root to build the tour in (made when missing; it must hold no store yet). It
# is kept afterwards, so that its store can be looked at or served. Without ROOT the tour runs in a
# temporary folder that is removed at the end. TAVCTL names the tavctl program (default: the
# debug build of this checkout). Runs without a terminal and asks nothing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tavctl=${TAVCTL:-$here/../../build/debug/tools/tavctl/tavctl}
if [ ! -x "$tavctl" ]; then
  echo "tour: no tavctl at $tavctl (build it, or set TAVCTL)" >&2
  exit 2
fi

if [ $# -gt 1 ]; then
  echo "usage: $0 [ROOT]" >&2
  exit 2
fi
if [ $# -eq 1 ]; then
  root=$1
  mkdir -p "$root"
  root=$(cd "$root" && pwd)
  if [ -e "$root/DESKTOPS.TAV" ]; then
    echo "tour: $root holds a store already; give a fresh folder" >&2
    exit 2
  fi
else
  root=$(mktemp -d "${TMPDIR:-/tmp}/tavobj-tour-XXXXXX")
  trap 'rm -rf "$root"' EXIT
fi

# Everything the platform layer keeps (the store, registry hives, event log, journals) lives in the
# root; the freedesktop menu folders are below it too.
export TAVOBJ_ROOT=$root
export XDG_DATA_HOME=$root/xdg/data
export XDG_CONFIG_HOME=$root/xdg/config

step() { printf '\n== %s\n' "$*"; }
# Prints the command as it could be typed, then runs it.
run() {
  printf '$ tavctl'
  printf ' %q' "$@"
  printf '\n'
  "$tavctl" "$@"
}
# The first of the programs named that this machine has.
program() {
  for candidate in "$@"; do
    if [ -x "$candidate" ]; then
      echo "$candidate"
      return
    fi
  done
  echo "tour: none of $* on this machine" >&2
  exit 1
}

echo "A tour of tavctl in $root"

step "A new store: with no --store, tavctl uses DESKTOPS.TAV in the platform root"
run init

step "A configuration with its default groups, and groups of our own"
run config new Sales
run group add Sales Office
run group add Sales/Office Tools
run group add Sales Reports

step "Items made from programs of this machine (each is registered in the application pool)"
run item add Sales/Office "$(program /usr/bin/env /bin/env)" --name Environment
run item add Sales/Office "$(program /bin/echo /usr/bin/echo) hello from the tour" --name Greeting
run item add Sales/Office/Tools "$(program /bin/ls /usr/bin/ls)" --name "List files"
run item add Sales/Reports "$(program /bin/date /usr/bin/date)" --name Clock
run item set Sales/Office/Environment --arguments "-u HOME" --description "the environment, without HOME"
run pool list

step "Policies: registry values that the configuration sets"
run policy add Sales --key 'HKCU\Control Panel\Desktop' --value Wallpaper stripes.bmp
run policy add Sales --key 'HKCU\Control Panel\Desktop' --value ScreenSaveActive --type dword 1

step "Recipients: who gets the configuration at login, and who gets a group of it"
run recipient add Sales alice
run recipient add Sales sales-team --type group --server FS1
run recipient add Sales/Reports sales-team --type group

step "Listing it, for people and for programs (--json: one object per line)"
run config list
run config show Sales
run item list --json Sales/Office
run recipient list Sales
run policy list Sales

step "The text report of the configuration"
run export Sales "$root/Sales.txt"
echo "(wrote $root/Sales.txt; its first lines:)"
head -n 8 "$root/Sales.txt" | tr -d '\r'

step "Delivered to the program menu in the registry"
run deliver Sales

step "Delivered to the freedesktop menu: an entry per item, a directory file per group, one menu file"
run deliver Sales --xdg
(cd "$root/xdg" && find . -type f | sort)

step "The policies applied to this machine's registry, with a journal; and reverted"
run policy apply Sales
run reg query 'HKCU\Control Panel\Desktop'
run policy revert Sales

step "An item launched as the desktop launches it"
run launch Sales/Office/Greeting
sleep 0.2  # the greeting comes from the started program

step "Archived, removed, and loaded back from the archive"
run archive save Sales "$root/Sales.arc"
run config rm Sales
run archive load "$root/Sales.arc"
run group list Sales

step "The freedesktop menu taken off again: exactly what was delivered goes"
run undeliver Sales

step "Events: a program that cannot be started is reported"
run execute /no/such/program || true
run events

echo
echo "End of the tour. The store is $root/DESKTOPS.TAV."
