#!/bin/sh
# The fuzz runner on a stand-in target: a crash, a death by a signal and a
# failing saved regression fail the run with the target's status; a clean run
# passes; the seeds are only read and nothing is written to the source tree.
#
#   run_fuzzer_test.sh RUN_FUZZER
set -u
runner=$1
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A source tree with seeds for the stand-in, and a stand-in that behaves as
# libFuzzer does: it adds an input to the first corpus directory it is given,
# then ends as STANDIN_END says.
src=$tmp/src; mkdir -p "$src/corpus/standin_fuzzer"
printf seed >"$src/corpus/standin_fuzzer/one"
cat >"$tmp/standin_fuzzer" <<'STANDIN'
#!/bin/sh
for arg; do
  case "$arg" in -*) ;; *) [ -d "$arg" ] && { echo found >"$arg/new"; break; } ;; esac
done
for arg; do [ "$(basename -- "$arg")" = crash ] && { echo "==1== ERROR: libFuzzer: deadly signal"; exit 77; }; done
case "${STANDIN_END:-pass}" in
  pass) echo "Done 1000 runs in 1 second(s)"; exit 0 ;;
  crash) echo "==1== ERROR: libFuzzer: deadly signal"; echo "SUMMARY: libFuzzer: deadly signal"; exit 77 ;;
  signal) kill -SEGV $$ ;;
esac
STANDIN
chmod +x "$tmp/standin_fuzzer"
snapshot() { (cd "$src" && find . | sort && find . -type f -exec cksum {} + | sort); }
before=$(snapshot)

# name, STANDIN_END, expected status, text the output must hold
while read -r name end expected text; do
  out=$(STANDIN_END=$end "$runner" "$tmp/standin_fuzzer" "$src" 1 "$tmp/work-$name" 2>&1)
  status=$?
  [ "$status" -eq "$expected" ] || fail "$name: status $status, expected $expected"
  case "$out" in *"$text"*) ;; *) fail "$name: output lacks '$text': $out" ;; esac
  [ -f "$tmp/work-$name/corpus/new" ] || fail "$name: the new input is not in the work directory"
done <<'CASES'
passes pass 0 Done
crashes crash 77 deadly
killed signal 139 139
CASES

# A saved regression that crashes fails the run before any fuzzing.
mkdir -p "$src/regress/standin_fuzzer"; printf x >"$src/regress/standin_fuzzer/crash"
STANDIN_END=pass "$runner" "$tmp/standin_fuzzer" "$src" 1 "$tmp/work-regress" >/dev/null 2>&1
[ $? -eq 77 ] || fail "regress: a crashing saved input passed"
rm -r "$src/regress"

# A target without seeds gets no corpus directory in the source tree.
ln -s standin_fuzzer "$tmp/unseeded_fuzzer"
"$runner" "$tmp/unseeded_fuzzer" "$src" 1 "$tmp/work-unseeded" >/dev/null 2>&1 || fail "unseeded: a clean run failed"

# Without a work directory the run cleans up after itself.
TMPDIR=$tmp/scratch; mkdir -p "$TMPDIR"; export TMPDIR
"$runner" "$tmp/standin_fuzzer" "$src" 1 >/dev/null 2>&1 || fail "temporary: a clean run failed"
[ -z "$(ls "$TMPDIR")" ] || fail "temporary: left $(ls "$TMPDIR")"

[ "$(snapshot)" = "$before" ] || fail "the source tree changed: $(snapshot)"
[ "$failures" -eq 0 ] && echo "run-fuzzer: all cases passed"
exit "$failures"
