#!/usr/bin/env bash
# Runs each benchmark program under scripts/bench on stage and on java -Xint from the
# same class files and prints the times and the ratio java / stage (above 1: stage is
# faster). Each time is the best of N wall-clock runs, the two sides taking turns run by
# run so that a change in the machine's load falls on both alike. Start-up, measured the
# same way with the "empty" program, is taken off both sides.
# Usage: tools/scriptbench.sh BUILD_DIR [runs, default 5]
set -euo pipefail
build="$1"
runs="${2:-5}"
classes="$build/script-classes"
bundles="$build/bundles"

# Wall-clock milliseconds of one run of the command.
run_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

stage_run() { "$build/app/stage" --bundle "$bundles/bench_$1" --frames 0 --headless; }
java_run() { java -Xint -cp "$classes/jvm:$classes/bench_$1:$classes/stubs" launcher.StageLauncher 0; }

# Sets stage_best and java_best for program $1: the best of $runs turns of each.
measure() {
    stage_best=""
    java_best=""
    local i s j
    for ((i = 0; i < runs; i++)); do
        s=$(run_ms stage_run "$1")
        j=$(run_ms java_run "$1")
        if [[ -z "$stage_best" || $s -lt $stage_best ]]; then stage_best=$s; fi
        if [[ -z "$java_best" || $j -lt $java_best ]]; then java_best=$j; fi
    done
}

measure empty
stage_base=$stage_best
java_base=$java_best
printf '%-10s %10s %12s %8s\n' program "stage ms" "java -Xint ms" ratio
for dir in "$bundles"/bench_*; do
    [[ -d "$dir" ]] || continue
    name="${dir##*/bench_}"
    [[ "$name" == empty ]] && continue
    measure "$name"
    s=$((stage_best - stage_base))
    j=$((java_best - java_base))
    ((s < 1)) && s=1
    printf '%-10s %10d %12d %8s\n' "$name" "$s" "$j" "$(awk -v j="$j" -v s="$s" 'BEGIN { printf "%.2f", j / s }')"
done
echo "(best of $runs; start-up taken off: stage ${stage_base} ms, java ${java_base} ms)"
