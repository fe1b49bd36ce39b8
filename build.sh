#!/usr/bin/env bash
# The project's one entry point:
#   ./build.sh run   [ARGS...]        build and run the game on the demo disc
#   ./build.sh test  [CTEST ARGS...]  build with sanitizers and run every test
#   ./build.sh bench [FILTER]         build optimised and run the benchmarks
#   ./build.sh fuzz  [TARGET] [SECONDS]  build with clang/libFuzzer and fuzz
#   ./build.sh tsan  [CTEST ARGS...]  build with ThreadSanitizer and run the
#                                     windowed scenarios, or the tests chosen
#                                     (TARGETS="a b" builds only those)
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
mode=${1:-}
[ $# -gt 0 ] && shift
jobs=${JOBS:-$(nproc)}
build_root=${BUILD_ROOT:-$root/build}

usage() {
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

# Debian packages the build needs, installed only when absent.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# lld, the faster linker. The graphics layer: libepoxy with the EGL and GL headers, Mesa's EGL and its
# software rasteriser (llvmpipe) for headless runs and tests, libpng for
# pictures, FreeType and a free font for the built-in font's stand-in, and
# FFmpeg's libraries for movies. The X library watches the window's display.
BASE_PACKAGES=(cmake ninja-build g++ lld pkg-config zlib1g-dev libsdl2-dev libx11-dev
    libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libpng-dev
    libfreetype-dev fonts-dejavu-core libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
    libavutil-dev)
# The windowed scenarios: a virtual X server, a small window manager (full
# screen is a request to it) and one that iconifies a minimized window, real
# key events sent to the server (the X library sends a window the close
# request). XFS's tools make a file system whose files share blocks
# (reflinks) for the shader cache's tests.
TEST_PACKAGES=(libgtest-dev libgmock-dev xvfb xdotool evilwm twm xfsprogs)

configure() {
    local dir=$1; shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

make_demo_disc() {
    local dir=$1
    local disc=$dir/disc
    rm -rf "$disc"
    mkdir -p "$disc"
    if [ -x "$dir/tools/make_demo_disc" ]; then
        "$dir/tools/make_demo_disc" "$disc"
    fi
}

# Runs each test program in $1/tests whole, in an order shuffled with seed
# $3, $2 programs at a time; logs go to $1/Testing/whole. Fails when any
# program fails or is stopped.
run_whole_programs() {
    local dir=$1 jobs=$2 seed=$3
    local logs=$dir/Testing/whole
    rm -rf "$logs"
    mkdir -p "$logs"
    # The programs with the most code under test first, so that the last to
    # finish are short ones.
    find "$dir/tests" -maxdepth 1 -type f -perm -u+x -name 'test_*' -printf '%s %p\n' | sort -rn | cut -d' ' -f2- |
        xargs -r -P "$jobs" -I{} sh -c \
            'n=$(basename "$1"); timeout 900 "$1" --gtest_shuffle --gtest_random_seed="$3" >"$2/$n.log" 2>&1 ||
                echo "$n" >>"$2/failed"' _ {} "$logs" "$seed"
    if [ ! -s "$logs/failed" ]; then
        echo "Every test program passed whole in shuffled order ($(ls "$logs"/*.log | wc -l) programs, seed $seed)."
        return 0
    fi
    local name
    for name in $(sort "$logs/failed"); do
        echo "== $name, run whole in shuffled order, failed; the end of $logs/$name.log:"
        tail -n 40 "$logs/$name.log"
        echo "(again: $dir/tests/$name --gtest_shuffle --gtest_random_seed=$seed)"
    done
    echo "Failed when run whole in shuffled order (seed $seed): $(sort "$logs/failed" | tr '\n' ' ')"
    return 1
}

case "$mode" in
run)
    ensure_packages "${BASE_PACKAGES[@]}"
    dir=$build_root/release
    configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOSK_TESTS=OFF
    cmake --build "$dir" -j "$jobs"
    make_demo_disc "$dir"
    exec "$dir/dosk" --disc "$dir/disc" "$@"
    ;;
test)
    ensure_packages "${BASE_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    dir=$build_root/test
    # Warnings are errors here, so that none comes back.
    configure "$dir" -DCMAKE_BUILD_TYPE=Debug -DDOSK_SANITIZE=ON -DDOSK_TESTS=ON -DDOSK_WERROR=ON \
        -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
    cmake --build "$dir" -j "$jobs"
    make_demo_disc "$dir"
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    # GL tests render with Mesa's llvmpipe; one thread each keeps parallel
    # test runs from oversubscribing the cores.
    export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
    # A test that cannot run here (no virtual X server, a GL driver without
    # program binaries) fails instead of skipping: a green run ran them all.
    export DOSK_NO_SKIPS=${DOSK_NO_SKIPS:-1}
    cd "$dir"
    status=0
    if [ $# -eq 0 ]; then
        # Each test program runs as a few shards of its cases, the cases of
        # a shard in a shuffled order, which shows what one case leaves to
        # another. The order is the same from run to run unless
        # DOSK_TEST_SEED (1-99999) picks another; DOSK_TEST_WHOLE=1 then runs
        # every program once more whole, shuffled with the same seed.
        seed=${DOSK_TEST_SEED:-1}
        echo "Test cases run shuffled with seed $seed."
        GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed ctest --output-on-failure -j "$jobs" || status=$?
        if [ "${DOSK_TEST_WHOLE:-0}" = 1 ]; then
            run_whole_programs "$dir" "$jobs" "$seed" || status=1
        fi
    else
        # Arguments choose among the cases, each run in a process of its own.
        DOSK_TEST_CASES=1 ctest --output-on-failure -j "$jobs" "$@" || status=$?
    fi
    exit $status
    ;;
bench)
    # Bullet stands beside the physics benchmarks as their reference.
    ensure_packages "${BASE_PACKAGES[@]}" libbenchmark-dev libbullet-dev
    dir=$build_root/bench
    configure "$dir" -DCMAKE_BUILD_TYPE=Release -DDOSK_TESTS=OFF -DDOSK_BENCH=ON
    cmake --build "$dir" -j "$jobs"
    if [ ! -x "$dir/dosk_bench" ]; then
        echo "No benchmarks yet."
        exit 0
    fi
    filter=${1:-.}
    exec "$dir/dosk_bench" --benchmark_filter="$filter"
    ;;
fuzz)
    ensure_packages "${BASE_PACKAGES[@]}" clang libclang-rt-14-dev
    dir=$build_root/fuzz
    target=${1:-}
    seconds=${2:-60}
    configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOSK_FUZZ=ON -DDOSK_TESTS=OFF \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build "$dir" -j "$jobs"
    shopt -s nullglob
    targets=()
    for exe in "$dir"/fuzz/fuzz_*; do
        name=${exe##*/fuzz_}
        if [ -z "$target" ] || [ "$target" = "$name" ]; then
            targets+=("$name")
        fi
    done
    if [ ${#targets[@]} -eq 0 ]; then
        echo "No fuzz target${target:+ named $target}."
        [ -z "$target" ] && exit 0 || exit 2
    fi
    # Undefined behaviour ends a campaign as a crash does.
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    mkdir -p "$dir/logs"
    rows=()
    failed=0
    for name in "${targets[@]}"; do
        corpus=$dir/corpus/$name
        findings=$dir/findings/$name
        log=$dir/logs/$name.log
        mkdir -p "$corpus" "$findings"
        "$dir/fuzz/seeds_$name" --write-seeds "$corpus"
        echo "== fuzzing $name for ${seconds}s"
        start=$dir/logs/.start_$name
        touch "$start"
        args=(-max_total_time="$seconds" -timeout=25 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus")
        status=0
        if [ ${#targets[@]} -eq 1 ]; then
            "$dir/fuzz/fuzz_$name" "${args[@]}" 2>&1 | tee "$log" || status=$?
        else
            # One target after another: their output goes to the logs.
            "$dir/fuzz/fuzz_$name" "${args[@]}" >"$log" 2>&1 || status=$?
        fi
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
        cov=$(grep -ao ' cov: [0-9]*' "$log" | tail -n 1 | tr -dc '0-9' || true)
        found=$(find "$findings" -type f -newer "$start" ! -name 'slow-unit-*' | wc -l)
        rm -f "$start"
        [ "$status" -ne 0 ] && [ "$found" -eq 0 ] && found=1
        [ "$found" -ne 0 ] && failed=1
        rows+=("$(printf '%-20s %12s %10s %9s %9s' "$name" "${execs:--}" "${rate:--}" "${cov:--}" "$found")")
    done
    echo
    {
        printf '%-20s %12s %10s %9s %9s\n' target executions exec/s coverage findings
        printf '%s\n' "${rows[@]}"
    } | tee "$dir/logs/table.txt"
    echo "Logs in $dir/logs, findings in $dir/findings."
    exit $failed
    ;;
tsan)
    # gcc's ThreadSanitizer runtime comes with its compiler (libgcc-12-dev).
    ensure_packages "${BASE_PACKAGES[@]}" "${TEST_PACKAGES[@]}" libgcc-12-dev
    dir=$build_root/tsan
    configure "$dir" -DCMAKE_BUILD_TYPE=Debug -DDOSK_TSAN=ON -DDOSK_TESTS=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
    # The programs not built are left out of the run.
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$jobs" ${TARGETS:+--target $TARGETS}
    make_demo_disc "$dir"
    # Races inside the host's graphics and media libraries are theirs: the
    # file names only those. A report on the project's own code fails the
    # run (the checker's exit status, 66).
    export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/tests/sanitizers/tsan.supp:halt_on_error=0:second_deadlock_stack=1:history_size=4}
    export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
    export DOSK_NO_SKIPS=${DOSK_NO_SKIPS:-1}
    cd "$dir"
    [ $# -eq 0 ] && set -- -R '^Window[A-Za-z]*\.'
    DOSK_TEST_CASES=1 exec ctest --output-on-failure -j "$jobs" "$@"
    ;;
*)
    usage
    ;;
esac
