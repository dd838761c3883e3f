#!/bin/sh
# The package installed as dpkg installs it, into a scratch root of the
# test's own with an /etc/shells of its own: the maintainer scripts run as
# dpkg runs them (without the chroot, DPKG_ROOT naming the scratch root),
# the installed program answers --version, checks the installed examples as
# the README shows, and takes a walk in tmux from the menu through a document
# to the exit; then the package is installed again, removed and purged.
# Nothing outside the scratch root may change. Exits 77 (skipped) where the
# tools are missing.
#
#   installed_package_test.sh PACKAGE_DIR VERSION SOURCE_DIR
set -u
dir=$1; version=$2; source_dir=$3
for tool in dpkg tmux add-shell; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
# An add-shell that ignores DPKG_ROOT would change this machine's /etc/shells.
grep -q DPKG_ROOT "$(command -v add-shell)" "$(command -v remove-shell)" ||
  { echo "add-shell does not know DPKG_ROOT: the scripts would change this machine's /etc/shells"; exit 77; }
tmp=$(mktemp -d)
socket=$tmp/tmux.sock
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
deb=$dir/loramenu_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }

root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log" "$root/etc"
: >"$root/var/lib/dpkg/status"
printf '# /etc/shells: valid login shells\n/bin/sh\n/usr/bin/bash\n' >"$root/etc/shells"
host_shells=$(cat /etc/shells 2>/dev/null)
export HOME="$tmp"
# The libraries it depends on are this machine's, not the scratch root's.
run_dpkg() {
  dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-script-chrootless --force-depends \
    $([ "$(id -u)" = 0 ] || echo --force-not-root) "$@" >"$tmp/dpkg.log" 2>&1 ||
    fail "dpkg $*: $(cat "$tmp/dpkg.log")"
}
# shells WANT: the scratch root's /etc/shells is the two lines it began
# with and, where WANT is "listed", the program once.
shells() {
  expected=$(printf '# /etc/shells: valid login shells\n/bin/sh\n/usr/bin/bash')
  [ "$1" = listed ] && expected=$(printf '%s\n/usr/bin/loramenu' "$expected")
  [ "$(cat "$root/etc/shells")" = "$expected" ] || fail "$2: /etc/shells holds: $(cat "$root/etc/shells")"
}

run_dpkg -i "$deb"
shells listed "installed"
program=$root/usr/bin/loramenu
examples=$root/usr/share/doc/loramenu/examples

[ "$("$program" --version)" = "loramenu $version" ] || fail "the installed program's --version"

# The installed examples read as the README's report of the collection.
awk '$0 == "<!-- check report: examples -->" { found = 1; next }
  found && /^```/ { if (open) exit; open = 1; next }
  open { print }' "$source_dir/README.md" | tail -n +2 | sed 's|^collection/|examples/|' >"$tmp/check.want"
(cd "$examples/.." && setsid "$program" --check examples </dev/null >"$tmp/check.out" 2>"$tmp/check.err")
status=$?
[ "$status" -eq 0 ] || fail "--check on the installed examples: status $status: $(cat "$tmp/check.err")"
cmp -s "$tmp/check.out" "$tmp/check.want" ||
  fail "--check on the installed examples: $(diff "$tmp/check.want" "$tmp/check.out")"

# A walk in an 80 x 25 tmux pane: the menu, RETURN on the manual, its first
# page, Q back to the menu, Up twice to EXIT LORAMENU and RETURN: status 0.
t() { tmux -S "$socket" "$@"; }
screen() { t capture-pane -p -e -t walk; }
# wait_for WHAT TEST...: polls the screen until TEST holds, for 10 seconds.
wait_for() {
  what=$1; shift
  i=0
  while [ $i -lt 500 ]; do
    screen >"$tmp/screen" 2>/dev/null && "$@" && return 0
    sleep 0.02; i=$((i + 1))
  done
  fail "the walk: no $what on the screen: $(t capture-pane -p -t walk)"
  return 1
}
shows() { grep -qF -- "$1" "$tmp/screen"; }
lacks() { ! grep -qF -- "$1" "$tmp/screen"; }
changed() { ! cmp -s "$tmp/screen" "$tmp/before"; }
dead() { [ "$(t display-message -p -t walk '#{pane_dead}')" = 1 ] && [ -n "$(t display-message -p -t walk '#{pane_dead_status}')" ] ||
  { kill -CHLD "$(t display-message -p '#{pid}')" 2>/dev/null; false; }; }
walk() {
  t -f /dev/null -u new-session -d -s walk -x 80 -y 25 \
    "env LANG=C.UTF-8 TERM=tmux-256color '$program' '$examples'" || { fail "tmux did not start"; return; }
  t set -g status off \; set -g remain-on-exit on \; set -g remain-on-exit-format '' \; set -g window-size manual
  wait_for "menu" shows "Read the manual" || return
  t send-keys -t walk Enter
  wait_for "first page of the manual" shows "LORAMENU puts a whole folder" || return
  shows DOCUMENTATION || fail "the walk: the page has no DOCUMENTATION bar"
  t send-keys -t walk q
  wait_for "menu after the manual" lacks "LORAMENU puts a whole folder" || return
  wait_for "menu after the manual" shows "Read the manual" || return
  # One key at a time, each seen to move the highlight: two in one read may count once.
  for key in Up Up; do
    cp "$tmp/screen" "$tmp/before"
    t send-keys -t walk "$key"
    wait_for "move of the highlight" changed || return
  done
  t send-keys -t walk Enter
  wait_for "exit" dead || return
  exit_status=$(t display-message -p -t walk '#{pane_dead_status}')
  [ "$exit_status" = 0 ] || fail "the walk: exit status $exit_status: $(t capture-pane -p -t walk)"
}
walk

# Installed again (an upgrade to the same version), the program is still
# listed once; removed, it is no longer listed and its files are gone;
# purged, dpkg forgets it.
run_dpkg -i "$deb"
shells listed "installed again"
run_dpkg -r loramenu
shells unlisted "removed"
[ -e "$program" ] && fail "removed: $program is still there"
run_dpkg --purge loramenu
shells unlisted "purged"
leftover=$(cd "$root" && find . ! -type d ! -path './var/*' ! -path ./etc/shells)
[ -z "$leftover" ] || fail "purged: left behind: $leftover"
grep -q '^Package: loramenu$' "$root/var/lib/dpkg/status" && fail "purged: dpkg still knows loramenu"

[ "$(cat /etc/shells 2>/dev/null)" = "$host_shells" ] || fail "this machine's /etc/shells changed"

[ "$failures" -eq 0 ] && echo "installed package: all cases passed"
exit "$failures"
