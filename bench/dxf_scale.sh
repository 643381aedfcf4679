#!/usr/bin/env bash
# Opening and saving large and crafted drawings: time and peak memory of each step in a
# process of its own, and of opening again in one process, beside ezdxf's readfile on the
# same file in the same run.
#   bench/dxf_scale.sh            10k, 100k and 1M entities, layers, nested blocks
#   bench/dxf_scale.sh quick      10k and 100k only
# Needs the bench preset built (cmake --preset bench && cmake --build --preset bench),
# GNU time (/usr/bin/time) and, for the comparison and the drawings ezdxf writes, python3 with
# ezdxf; scratch files go to $TMPDIR and are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

tool=build/bench/bin/dxf_scale
tarsel=build/bench/bin/tarsel
for program in "$tool" "$tarsel"; do
    [[ -x $program ]] ||
        { echo "dxf_scale.sh: build the bench preset first ($program is missing)" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "dxf_scale.sh: GNU time (/usr/bin/time) is needed" >&2; exit 1; }
python=""
for p in /usr/bin/python3 python3; do
    if "$p" -c 'import ezdxf' 2>/dev/null; then python=$p; break; fi
done
[[ -n $python ]] || echo "dxf_scale.sh: no python3 with ezdxf: the comparison is left out" >&2

sizes=(10000 100000 1000000)
[[ ${1:-} == quick ]] && sizes=(10000 100000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "<seconds> <peak MiB> <seconds inside>" of one command, the last being the time the
# command says its work took ("read in <s> s", "opened and saved in <s> s"; "-" when it says
# none); its own output goes to $work/last.out.
measure() {
    local seconds kib inside
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/last.out" 2>&1 ||
        { echo "failed: $*" >&2; cat "$work/last.out" >&2; exit 1; }
    read -r seconds kib <"$work/time"
    inside=$(sed -n 's/.* in \([0-9.]*\) s$/\1/p' "$work/last.out" | tail -1)
    printf '%s %d %s' "$seconds" $((kib / 1024)) "${inside:--}"
}

# The same, the fastest of three runs: a shared machine's times wander by a third.
best_of_3() {
    local best="" run
    for _ in 1 2 3; do
        run=$(measure "$@")
        if [[ -z $best ]] || awk -v a="${run%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
            best=$run
        fi
    done
    printf '%s' "$best"
}

mib() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }'; }

# Each step is a process of its own, timed whole ("s", with the peak memory beside it), and
# the open also by the reading call alone ("read s": ReadDxfFile, or ezdxf.readfile), which
# leaves out starting the program (for ezdxf, Python and its imports). "speedup" compares the
# wholes, "read x" the reading calls. "again s" is the steady state: the fastest of the reads
# after the first in one process, with the new process's first touches of its memory behind
# it; "again x" compares it with ezdxf's fastest read of either kind ("ez best": its repeated
# reads in one process are sometimes slower than its first).
printf '%-32s %9s | %8s %8s %8s | %8s %8s | %8s %8s %8s | %7s %7s | %8s %8s %7s\n' drawing \
    "file MiB" "open s" "read s" "MiB" "+save s" "MiB" "ezdxf s" "read s" "MiB" "speedup" \
    "read x" "again s" "ez best" "again x"
row() {  # row <label> <file> [again]: the steady state only when asked for
    local label=$1 file=$2 open save ez="- - -" speed="-" inside="-" again="-" ez_again="-"
    local again_x="-" times=5 ez_times=3
    (($(stat -c %s "$file") > 50 << 20)) && times=3 ez_times=2
    open=$(best_of_3 "$tool" open "$file")
    if [[ ${3:-} == again ]]; then
        again=$(measure "$tool" open-again "$file" "$times")
        again=${again##* }
    fi
    save=$(best_of_3 "$tool" open-save "$file" "$work/out.dxf")
    save=${save% *}
    cmp -s "$file" "$work/out.dxf" || label="$label (changed!)"
    if [[ -n $python ]]; then
        # The best of three too, but once for files that take ezdxf a minute.
        local runs=best_of_3
        (($(stat -c %s "$file") > 50 << 20)) && runs=measure
        ez=$($runs "$python" -c 'import sys, time, ezdxf
start = time.perf_counter()
ezdxf.readfile(sys.argv[1])
print(f"read in {time.perf_counter() - start:.4f} s")' "$file")
        if [[ $again != - ]]; then
            # The drawing read before is let go and collected first, as ours is destroyed.
            ez_again=$(measure "$python" -c 'import gc, sys, time, ezdxf
times, doc = [], None
for _ in range(int(sys.argv[2])):
    doc = None
    gc.collect()
    start = time.perf_counter()
    doc = ezdxf.readfile(sys.argv[1])
    times.append(time.perf_counter() - start)
print(f"again in {min(times[1:]):.4f} s")' "$file" "$ez_times")
            ez_again=$(awk -v a="${ez_again##* }" -v b="${ez##* }" 'BEGIN { print (a < b) ? a : b }')
            again_x=$(awk -v e="$ez_again" -v o="$again" 'BEGIN { printf "%.0fx", e / o }')
        fi
        # GNU time counts in hundredths: an open under that is counted as one.
        speed=$(awk -v e="${ez%% *}" -v o="${open%% *}" 'BEGIN { if (o < 0.01) o = 0.01; printf "%.0fx", e / o }')
        inside=$(awk -v e="${ez##* }" -v o="${open##* }" 'BEGIN { printf "%.0fx", e / o }')
    fi
    read -r open_s open_mib open_inside <<<"$open"
    read -r ez_s ez_mib ez_inside <<<"$ez"
    printf '%-32s %9s | %8s %8s %8s | %8s %8s | %8s %8s %8s | %7s %7s | %8s %8s %7s\n' "$label" \
        "$(mib "$file")" "$open_s" "$open_inside" "$open_mib" ${save} "$ez_s" "$ez_inside" \
        "$ez_mib" "$speed" "$inside" "$again" "$ez_again" "$again_x"
}

for n in "${sizes[@]}"; do
    for version in R2000 R12; do
        "$tool" make "$n" "$version" "$work/in.dxf"
        row "$n entities $version" "$work/in.dxf" again
    done
    # The drawings the program is for: layer names and texts in Shift-JIS.
    if ((n <= 100000)); then
        "$tool" make "$n" R2000 "$work/in.dxf" ja
        row "$n entities R2000, Japanese" "$work/in.dxf" again
    fi
done

"$tool" layers 20000 one "$work/one.dxf"
row "20000 lines, one layer" "$work/one.dxf"
"$tool" layers 20000 each "$work/each.dxf"
row "20000 lines, 20000 layers" "$work/each.dxf"
# Whole processes are timed in hundredths, too coarse for these two: their open+save is also
# compared by the program's own timing, the best of five each, taken in turns.
best_inside() {  # best_inside <seconds> <seconds>: the smaller
    awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'
}
one="" each=""
for _ in 1 2 3 4 5; do
    run=$(measure "$tool" open-save "$work/one.dxf" "$work/out.dxf")
    one=$(best_inside "${run##* }" "$one")
    run=$(measure "$tool" open-save "$work/each.dxf" "$work/out.dxf")
    each=$(best_inside "${run##* }" "$each")
done
printf '%-32s %s\n' "  open+save, inside" "$(awk -v a="$each" -v b="$one" \
    'BEGIN { printf "20000 layers %.4f s against one layer %.4f s: %.2fx", a, b, a / b }')"

"$tool" fanout 16 8 "$work/in.dxf"
row "fan-out 16 blocks x 8" "$work/in.dxf"
printf '%-32s %s\n' "  extents of it" "$(measure "$tool" extents "$work/in.dxf") ($(cat "$work/last.out"))"
for length in 40000 1000000; do
    "$tool" chain "$length" "$work/in.dxf"
    row "chain of $length blocks" "$work/in.dxf"
done

# As a user runs it: the whole `tarsel run FILE JOB -o OUT` process with a job that does
# nothing, on the kinds of drawing met in practice at 100k entities and more: written without
# handles and TABLES by simple exporters (R12 lines; R2000-declared lines and texts), by ezdxf
# (lines, polylines, texts and circles on 8 layers; R12 and R2000, only R2000 at 1M, which
# ezdxf takes minutes to write), and the survey drawing. "x file" is the peak memory over the
# file's size, "s/MiB" the time per MiB of file; both of the fastest of three runs.
: >"$work/empty-job.txt"
run_best() {  # run_best <file>: "<seconds> <peak KiB>"
    local best="" seconds kib
    for _ in 1 2 3; do
        /usr/bin/time -f '%e %M' -o "$work/time" "$tarsel" run "$1" "$work/empty-job.txt" \
            -o "$work/out.dxf" >"$work/last.out" 2>&1 ||
            { echo "failed: tarsel run $1" >&2; cat "$work/last.out" >&2; exit 1; }
        read -r seconds kib <"$work/time"
        if [[ -z $best ]] || awk -v a="$seconds" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
            best="$seconds $kib"
        fi
    done
    printf '%s' "$best"
}
printf '\n%-40s %9s | %8s %8s %7s %7s\n' "tarsel run, empty job" "file MiB" "s" "MiB" \
    "x file" "s/MiB"
user_row() {  # user_row <label> <file>
    local seconds kib
    read -r seconds kib <<<"$(run_best "$2")"
    awk -v l="$1" -v b="$(stat -c %s "$2")" -v s="$seconds" -v k="$kib" 'BEGIN {
        m = b / 1048576
        printf "%-40s %9.1f | %8s %8.1f %6.2fx %7.3f\n", l, m, s, k / 1024, k * 1024 / b, s / m }'
}
for n in "${sizes[@]}"; do
    ((n >= 100000)) || continue
    "$tool" bare "$n" R12 "$work/in.dxf"
    user_row "$n lines, R12, no handles or TABLES" "$work/in.dxf"
    "$tool" bare "$n" R2000 "$work/in.dxf"
    user_row "$n lines+texts, R2000, no handles" "$work/in.dxf"
    if [[ -n $python ]]; then
        versions=(R12 R2000)
        ((n > 100000)) && versions=(R2000)
        for version in "${versions[@]}"; do
            "$python" bench/ezdxf_drawing.py "$n" "$version" "$work/in.dxf"
            user_row "$n mixed, 8 layers, ezdxf $version" "$work/in.dxf"
        done
    fi
    "$tool" make "$n" R2000 "$work/in.dxf"
    user_row "$n entities R2000 (survey)" "$work/in.dxf"
done
