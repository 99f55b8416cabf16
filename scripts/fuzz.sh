#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time over a
# copy of its seed corpus; a crash or a broken property fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-15}

bash scripts/setup.sh clang-14 libclang-rt-14-dev
cmake --preset fuzz >/dev/null
targets=(page_text gallery_address harvest file_name page_model api_answer sidecar)
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
    corpus=$target
    [ "$target" = sidecar ] && corpus=api_answer # the sidecars of what the answers tell
    cp -r "tests/fuzz/corpus/$corpus" "$work/$target"
    echo "== fuzz_$target for ${seconds} s"
    status=0
    "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -artifact_prefix="$work/$target-" -print_final_stats=1 "$work/$target" >"$work/$target.log" 2>&1 ||
        status=$?
    grep -E "^stat::(number_of_executed_units|peak_rss_mb)|property broken|SUMMARY" "$work/$target.log" || true
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$target failed (exit $status); the failing input:"
        ls "$work/$target"-* 2>/dev/null || true
        tail -n 40 "$work/$target.log"
        exit 1
    fi
    echo "corpus: $(ls "$work/$target" | wc -l) inputs"
done
