#!/usr/bin/env bash
# HashStringSHA over 64 MiB against sha256sum and sha512sum of the same bytes (a 7-bit text, and the same
# with one Cyrillic letter), under the ANSI code pages 1252 and 1251 (Wine takes the code page from the
# locale of its process), and Transpose of VARIANT arrays against a plain copy of their bytes. Runs the
# 64-bit program under Wine once per code page (it writes the text files), then the Linux tools on those
# files; best of 3 runs each. The machine's load average is printed with each run: the figures mean little
# on a busy machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/wine/env.sh"
work=$(mktemp -d "$KORVEL_BUILD_DIR/bench-sas.XXXXXX")
trap 'rm -rf "$work"' EXIT
program="$KORVEL_BUILD_DIR/x64/bench/bench_strings_arrays_sha.exe"
load() { uptime | sed 's/.*load average: *//'; }

# The first run under code page 1252 does the transposes as well; the second, under 1251, only the digests.
declare -A load_at
output=""
for run in "en_US.UTF-8" "ru_RU.UTF-8 hashes"; do
  read -r locale only <<<"$run"
  before=$(load)
  lines=$(LC_ALL=$locale LANG=$locale "$WINE64" "$(winpath "$program")" "$(winpath "$work")" $only | tr -d '\r')
  if grep -q -v -E "^(hash|transpose|#) " <<<"$lines"; then printf '%s\n' "$lines"; exit 1; fi
  load_at[$(grep -m1 '^hash ' <<<"$lines" | cut -d' ' -f2)]=$before
  output+="$lines"$'\n'
done

best_of_3() {
  local best="" start end t
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

ms() { printf '%8.1f ms' "$(echo "$1 * 1000" | bc -l)"; }
mib() { printf '%.1f MiB' "$(echo "$1 / 1048576" | bc -l)"; }
kib() { printf '%.0f KiB' "$(echo "$1 / 1024" | bc -l)"; }

echo "HashStringSHA over a 64 MiB text (best of 3; the server's time includes the ANSI conversion)"
shown=""
while read -r _ code_page name path selector server library digest; do
  if [ "$code_page" != "$shown" ]; then
    printf ' code page %s (load average: %s before the server ran, %s before the Linux tools)\n' "$code_page" \
      "${load_at[$code_page]}" "$(load)"
    shown=$code_page
  fi
  text="$work/cp$code_page/$(basename "${path//\\//}")"
  tool=sha256sum; [ "$selector" = 2512 ] && tool=sha512sum
  linux=$(best_of_3 "$tool" "$text")
  expected=$("$tool" "$text" | cut -d' ' -f1 | tr a-f A-F)
  same=same; [ "$expected" = "$digest" ] || same="DIFFERENT (expected $expected)"
  printf '  %-15s %-5s %s: %s  Crypto++ alone %s  server %s  server/%s %.2f  digest %s\n' "$name" "$selector" \
    "$tool" "$(ms "$linux")" "$(ms "$library")" "$(ms "$server")" "$tool" "$(echo "$server / $linux" | bc -l)" "$same"
done < <(printf '%s\n' "$output" | grep '^hash ')

echo "Transpose of VARIANT arrays (best of 4 against the best of 3 plain copies into a block touched before)"
while read -r _ rows columns block working transpose copy moved; do
  extra="no working memory"
  [ "$working" = 0 ] || extra="working memory $(kib "$working")"
  printf '  %5s x %-5s (%s)  plain copy %s  Transpose %s  ratio %.2f  %s  result %s\n' "$rows" "$columns" \
    "$(mib "$block")" "$(ms "$copy")" "$(ms "$transpose")" "$(echo "$transpose / $copy" | bc -l)" "$extra" "$moved"
done < <(printf '%s\n' "$output" | grep '^transpose ')
