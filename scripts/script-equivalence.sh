#!/usr/bin/env bash
# Checks that two kit85 binaries behave the same: every tests/script/*.kit,
# every bench/*.kit and COUNT random scripts (scripts/random-scripts.mjs,
# from SEED) run through `OLD script` and `NEW script`; any difference in
# standard output, standard error or exit code is reported and the check
# exits 1.
#
#   scripts/script-equivalence.sh OLD_KIT85 NEW_KIT85 [COUNT] [SEED]
#
# COUNT defaults to 300, SEED to 8085. Keep a copy of the old binary before
# rebuilding (cp build/kit85 /tmp/kit85.old).
set -u

if [ $# -lt 2 ] || [ $# -gt 4 ]; then
  echo "usage: $0 OLD_KIT85 NEW_KIT85 [COUNT] [SEED]" >&2
  exit 2
fi
old=$1
new=$2
count=${3:-300}
seed=${4:-8085}
for bin in "$old" "$new"; do
  if [ ! -x "$bin" ]; then
    echo "$0: $bin is not an executable" >&2
    exit 2
  fi
done
case $count in ''|*[!0-9]*) echo "$0: COUNT must be a number" >&2; exit 2 ;; esac

root=$(cd "$(dirname "$0")/.." && pwd)
old=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")
new=$(cd "$(dirname "$new")" && pwd)/$(basename "$new")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

node "$root/scripts/random-scripts.mjs" "$work/random" "$count" "$seed" || exit 2

scripts=("$root"/tests/script/*.kit "$root"/bench/*.kit)
for f in "$work"/random/*.kit; do [ -e "$f" ] && scripts+=("$f"); done

# Runs one binary on one script, standard output and error kept apart, in
# a fresh folder that holds copies of the script's fixtures (the files
# NAME-* beside NAME.kit), as the script tests run it.
run() {
  local bin=$1 script=$2 tag=$3
  local dir name
  dir=$(dirname "$script")
  name=$(basename "$script" .kit)
  rm -rf "$work/cwd" && mkdir "$work/cwd"
  for f in "$dir/$name"-*; do [ -e "$f" ] && cp -r "$f" "$work/cwd/"; done
  (cd "$work/cwd" && timeout 600 "$bin" script "$script" >"$work/$tag.out" 2>"$work/$tag.err" </dev/null)
  echo $? >"$work/$tag.code"
}

failed=0
checked=0
total=${#scripts[@]}
for script in "${scripts[@]}"; do
  run "$old" "$script" old
  run "$new" "$script" new
  checked=$((checked + 1))
  for part in out err code; do
    if ! cmp -s "$work/old.$part" "$work/new.$part"; then
      failed=$((failed + 1))
      echo "DIFFERENT ($part): $script"
      diff <(head -c 20000 "$work/old.$part") <(head -c 20000 "$work/new.$part") | head -20
      case $script in "$work"/*) cp "$script" "./$(basename "$script").different" 2>/dev/null &&
        echo "  (kept as ./$(basename "$script").different)" ;; esac
      break
    fi
  done
  if [ $((checked % 50)) -eq 0 ]; then echo "  $checked of $total scripts" >&2; fi
done

if [ $failed -ne 0 ]; then
  echo "script-equivalence: $failed of $checked scripts differ"
  exit 1
fi
echo "script-equivalence: $checked scripts ($((checked - count)) of the project, $count random from seed $seed): identical stdout, stderr and exit code"
