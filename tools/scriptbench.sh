#!/usr/bin/env bash
# Runs each benchmark program under scripts/bench on stage and on java -Xint from the
# same class files and prints the times and the ratio java / stage (above 1: stage is
# faster). Start-up, measured with the "empty" program, is taken off both sides.
# Usage: tools/scriptbench.sh BUILD_DIR [runs]
set -euo pipefail
build="$1"
runs="${2:-3}"
classes="$build/script-classes"
bundles="$build/bundles"

# Best of $runs wall-clock runs, in milliseconds.
best_ms() {
    local best=""
    for ((i = 0; i < runs; i++)); do
        local start end ms
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        ms=$(((end - start) / 1000000))
        if [[ -z "$best" || $ms -lt $best ]]; then best=$ms; fi
    done
    echo "$best"
}

stage_ms() { best_ms "$build/app/stage" --bundle "$bundles/bench_$1" --frames 0 --headless; }
java_ms() { best_ms java -Xint -cp "$classes/jvm:$classes/bench_$1:$classes/stubs" launcher.StageLauncher 0; }

stage_base=$(stage_ms empty)
java_base=$(java_ms empty)
printf '%-10s %10s %12s %8s\n' program "stage ms" "java -Xint ms" ratio
for dir in "$bundles"/bench_*; do
    [[ -d "$dir" ]] || continue
    name="${dir##*/bench_}"
    [[ "$name" == empty ]] && continue
    s=$(($(stage_ms "$name") - stage_base))
    j=$(($(java_ms "$name") - java_base))
    ((s < 1)) && s=1
    printf '%-10s %10d %12d %8s\n' "$name" "$s" "$j" "$(awk -v j="$j" -v s="$s" 'BEGIN { printf "%.2f", j / s }')"
done
echo "(start-up taken off: stage ${stage_base} ms, java ${java_base} ms)"
