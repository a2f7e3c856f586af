#!/usr/bin/env bash
# Runs each benchmark program under scripts/bench on stage and on java -Xint from the
# same class files, and its Lua port (scripts/bench/<name>/<name>.lua) on lua5.4, and
# prints the times and the ratios stage / java and stage / lua (below 1: stage is
# faster). Each time is the best of N runs, the three taking turns run by run so that a
# change in the machine's load falls on all alike. With --cpu a run's time is the CPU
# time it used (user and system, every thread, from the kernel's accounting of the
# finished process) in place of the wall clock: on a busy machine a run waits for a core
# without the wait being counted. Start-up, measured the same way with the "empty"
# program in the same turns as each program, is taken off every side. A port whose output
# differs from stage's is reported: the ports must do the same work.
# Usage: tools/scriptbench.sh [--cpu] BUILD_DIR [runs, default 7]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
clock=wall
if [[ "${1:-}" == --cpu ]]; then
    clock=cpu
    shift
fi
build="$1"
runs="${2:-7}"
classes="$build/script-classes"
bundles="$build/bundles"
lua="$(command -v lua5.4 || true)"

# Milliseconds of one run of the command: wall clock, or with --cpu its user and system
# CPU time (bash's time keyword reads the child's resource usage, to the microsecond).
run_ms() {
    if [[ "$clock" == cpu ]]; then
        local TIMEFORMAT='%3U %3S' times
        times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
        awk -v t="$times" 'BEGIN { split(t, p, " "); printf "%d\n", (p[1] + p[2]) * 1000 + 0.5 }'
        return
    fi
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

stage_run() { "$build/app/stage" --bundle "$bundles/bench_$1" --frames 0 --headless; }
java_run() { java -Xint -cp "$classes/jvm:$classes/bench_$1:$classes/stubs" launcher.StageLauncher 0; }
lua_run() { "$lua" "$root/scripts/bench/$1/$1.lua"; }
# Whether program $1 has a Lua port to run (the natives program has none: its work is the
# script API's own).
has_lua_port() { [[ -n "$lua" && -f "$root/scripts/bench/$1/$1.lua" ]]; }

# keep_best VAR MS: VAR becomes MS when it is empty or larger.
keep_best() {
    local -n best=$1
    if [[ -z "$best" || $2 -lt $best ]]; then best=$2; fi
}

# Sets stage_best, java_best and lua_best for program $1, and stage_base, java_base and
# lua_base for each side's start-up (the "empty" program): the best of $runs turns of each.
# The start-up is measured in the same turns as each program, so that a change in the
# machine's load between programs does not fall on a program and not on its start-up.
measure() {
    stage_best="" java_best="" lua_best="" stage_base="" java_base="" lua_base=""
    local i
    for ((i = 0; i < runs; i++)); do
        keep_best stage_best "$(run_ms stage_run "$1")"
        keep_best stage_base "$(run_ms stage_run empty)"
        keep_best java_best "$(run_ms java_run "$1")"
        keep_best java_base "$(run_ms java_run empty)"
        if has_lua_port "$1"; then
            keep_best lua_best "$(run_ms lua_run "$1")"
            keep_best lua_base "$(run_ms lua_run empty)"
        fi
    done
}

# stage / other of two times in ms, or "-" without the other.
ratio() {
    [[ -n "$2" ]] || { echo "-"; return; }
    awk -v s="$1" -v o="$2" 'BEGIN { if (o < 1) o = 1; printf "%.2f", s / o }'
}

[[ -n "$lua" ]] || echo "lua5.4 not found: the Lua column stays empty" >&2
printf '%-10s %9s %14s %8s %11s %10s %s\n' program "stage ms" "java -Xint ms" "lua ms" "stage/java" "stage/lua" \
    "start-up stage/java/lua ms"
for dir in "$bundles"/bench_*; do
    [[ -d "$dir" ]] || continue
    name="${dir##*/bench_}"
    [[ "$name" == empty ]] && continue
    if has_lua_port "$name" && [[ "$(stage_run "$name")" != "$(lua_run "$name")" ]]; then
        echo "$name: the Lua port prints something else than stage" >&2
    fi
    measure "$name"
    s=$((stage_best - stage_base))
    j=$((java_best - java_base))
    l=""
    [[ -n "$lua_best" ]] && l=$((lua_best - lua_base))
    ((s < 1)) && s=1
    printf '%-10s %9d %14d %8s %11s %10s %s\n' "$name" "$s" "$j" "${l:--}" "$(ratio "$s" "$j")" "$(ratio "$s" "$l")" \
        "${stage_base}/${java_base}/${lua_base:--}"
done
echo "(best of $runs, $clock time; each side's start-up, measured in the same turns, taken off)"
