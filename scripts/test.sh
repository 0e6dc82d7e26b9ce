#!/usr/bin/env bash
# Installs what is missing, builds everything in Release and runs every test: the unit tests
# (on the widest SIMD path the machine has, then on each of the others, the scalar one and the
# emulated 8 and 16 lanes), the integration tests against the built bundle (the editor test
# under a virtual X server), the standard plug-in validators on that bundle, then the unit
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer in a Debug build of
# their own, where the module itself is also built and loaded, played and unloaded 50 times,
# and the two stress tests (the state from several threads, many instances at once) under
# ThreadSanitizer in another (only those are built there). The benchmarks are built, not run.
# Last, the Windows module is cross-built
# (scripts/build-windows.sh) and checked under Wine against the Linux build.
# The validators are looked for in ../shared/validators beside the clone (NIMBREL_VALIDATORS
# names another folder); where there are none, that step says so and is skipped.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

sanitize_dir="${NIMBREL_SANITIZE_BUILD_DIR:-$NIMBREL_ROOT/build-sanitize}"
tsan_dir="${NIMBREL_TSAN_BUILD_DIR:-$NIMBREL_ROOT/build-tsan}"
windows_dir="${NIMBREL_WINDOWS_BUILD_DIR:-$NIMBREL_ROOT/build-windows}"
started=$SECONDS

install_packages "${NIMBREL_PACKAGES[@]}" "${NIMBREL_WINDOWS_PACKAGES[@]}"

log "Building everything (Release) in $NIMBREL_BUILD_DIR"
configure_build "$NIMBREL_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
build_targets "$NIMBREL_BUILD_DIR"

log "Unit and integration tests"
ctest --test-dir "$NIMBREL_BUILD_DIR" --output-on-failure --no-tests=error --parallel "$NIMBREL_JOBS"

# That run took the widest SIMD path this machine has; the engine and unit tests run once more
# on every other path it runs, the scalar reference included, and on the emulated 8 and 16
# lanes, which run on every machine. The emulated registers are slower: there the unit tests
# are the ones that render through the lanes (the golden render, the voice renderer through
# the processor, the block processing, the extreme records). The engine's cases that name
# their path themselves (EveryPath/..., EveryEmulatedWidth/...: every path in one run) ran in
# the first run and are not repeated.
engine_tests="$NIMBREL_BUILD_DIR/tests/nimbrel_engine_tests"
unit_tests="$NIMBREL_BUILD_DIR/tests/nimbrel_unit_tests"
simd_paths=$("$engine_tests" --list-simd-paths)
widest=$("$engine_tests" --widest-simd-path)
for path in $simd_paths; do
    if [[ "$path" != "$widest" ]]; then
        log "Engine and unit tests on the $path path"
        NIMBREL_SIMD="$path" "$engine_tests" --gtest_brief=1 --gtest_filter='-EveryPath/*:EveryEmulatedWidth/*'
        if [[ "$path" == emulated* ]]; then
            NIMBREL_SIMD="$path" "$unit_tests" --gtest_brief=1 \
                --gtest_filter='GoldenRender*:VoiceRenderer*:BlockProcessing*:ExtremeRecords*'
        else
            NIMBREL_SIMD="$path" "$unit_tests" --gtest_brief=1
        fi
    fi
done

validators="${NIMBREL_VALIDATORS:-$NIMBREL_ROOT/../shared/validators}"
bundle="$NIMBREL_BUILD_DIR/Nimbrel_artefacts/Release/VST3/Nimbrel.vst3"
if [[ -x "$validators/run.sh" ]]; then
    log "Plug-in validators on $bundle"
    VALIDATOR_LOGS="$NIMBREL_BUILD_DIR/validator-logs" "$validators/run.sh" "$bundle"
else
    log "No plug-in validators at $validators: skipped (NIMBREL_VALIDATORS names their folder)"
fi

log "Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (Debug) in $sanitize_dir"
# The emulated widths are plain C++ of the tests' own, run in the Release build: left out here,
# where they would double the lane cases' time.
configure_build "$sanitize_dir" -DCMAKE_BUILD_TYPE=Debug -DNIMBREL_SANITIZE=ON -DNIMBREL_BUILD_BENCHMARKS=OFF \
    -DNIMBREL_EMULATED_LANES=OFF
build_targets "$sanitize_dir" nimbrel_unit_tests nimbrel_engine_tests nimbrel_module_reload
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$sanitize_dir" --label-regex unit --output-on-failure --no-tests=error --parallel "$NIMBREL_JOBS"

log "The module loaded, played and unloaded 50 times under AddressSanitizer, leaks checked"
ctest --test-dir "$sanitize_dir" --label-regex module --output-on-failure --no-tests=error

log "State and many-instance stress tests under ThreadSanitizer (Debug) in $tsan_dir"
configure_build "$tsan_dir" -DCMAKE_BUILD_TYPE=Debug -DNIMBREL_THREAD_SANITIZE=ON -DNIMBREL_BUILD_BENCHMARKS=OFF
build_targets "$tsan_dir" nimbrel_state_stress nimbrel_instances_stress
ctest --test-dir "$tsan_dir" --label-regex stress --output-on-failure --no-tests=error

windows_started=$SECONDS
NIMBREL_WINDOWS_BUILD_DIR="$windows_dir" bash "$NIMBREL_ROOT/scripts/build-windows.sh"
log "The Windows module's checks, under Wine"
ctest --test-dir "$windows_dir" --output-on-failure --no-tests=error --parallel "$NIMBREL_JOBS"
log "The Windows build and checks took $(( (SECONDS - windows_started) / 60 )) min $(( (SECONDS - windows_started) % 60 )) s"

log "Every test passed in $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s"
