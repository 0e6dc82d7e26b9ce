#!/usr/bin/env bash
# Cross-builds the 64-bit Windows module with Debian's mingw-w64 into build-windows/: installs
# what is missing, builds libpng and libjpeg-turbo for Windows from Debian's own source packages
# (JUCE's graphics code needs both, and Debian ships neither for mingw), then the module, the
# host bench and the Windows tests; their checks run under Wine with `ctest --test-dir build-windows`
# (scripts/test.sh does that).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

windows_dir="${NIMBREL_WINDOWS_BUILD_DIR:-$NIMBREL_ROOT/build-windows}"
third_party="$windows_dir/third-party"
prefix="$third_party/install"
toolchain="$NIMBREL_ROOT/scripts/windows-toolchain.cmake"
source_packages=(libpng1.6 libjpeg-turbo)

install_packages "${NIMBREL_PACKAGES[@]}" "${NIMBREL_WINDOWS_PACKAGES[@]}"

# The mirror of the machine's own Debian entry, for a source list of our own: the machine's apt
# set-up stays as it is.
debian_mirror() {
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(TARGET_OF)' \
        | awk -v release="$codename" '$2 == release && $3 == "deb" { print $1; exit }'
}

fetch_sources() {
    local sources="$third_party/sources"
    if [[ -f "$sources/.fetched" ]]; then
        return 0
    fi

    local codename mirror
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    mirror=$(debian_mirror)
    if [[ -z "$mirror" ]]; then
        echo "No Debian $codename entry in apt's sources to fetch the library sources from" >&2
        return 1
    fi

    log "Fetching ${source_packages[*]} sources from $mirror"
    rm -rf "$sources"
    mkdir -p "$sources/lists/partial" "$sources/cache/archives/partial"
    echo "deb-src $mirror $codename main" >"$sources/sources.list"
    local apt_options=(
        -o "Dir::Etc::SourceList=$sources/sources.list"
        -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$sources/lists"
        -o "Dir::Cache=$sources/cache"
        # The files land in our own folder, which apt's unprivileged download user cannot write.
        -o APT::Sandbox::User=root
    )
    local attempt
    for attempt in 1 2 3; do
        if apt-get "${apt_options[@]}" update </dev/null >"$sources/apt.log" 2>&1 \
            && (cd "$sources" && apt-get "${apt_options[@]}" source --download-only "${source_packages[@]}" \
                </dev/null >>"$sources/apt.log" 2>&1); then
            touch "$sources/.fetched"
            return 0
        fi
        echo "Fetching the sources failed (attempt $attempt of 3):" >&2
        tail -5 "$sources/apt.log" >&2
        sleep $((attempt * 10))
    done
    return 1
}

# unpack NAME PACKAGE: the Debian source package, with Debian's patches applied.
unpack() {
    local name="$1" package="$2"
    rm -rf "$third_party/$name"
    dpkg-source --no-check -x "$(ls "$third_party/sources/${package}"_*.dsc)" "$third_party/$name" >/dev/null
}

# quietly LOG COMMAND...: the command's output goes to LOG, shown only when it fails.
quietly() {
    local log_file="$1"
    shift
    if ! "$@" >"$log_file" 2>&1; then
        tail -40 "$log_file" >&2
        echo "failed: $* (log: $log_file)" >&2
        return 1
    fi
}

build_libraries() {
    # Rebuilt when the toolchain or this recipe changes (bump the recipe with any change below).
    local stamp="$prefix/.built" recipe="static, no SIMD, recipe 1"
    if [[ -f "$stamp" && "$stamp" -nt "$toolchain" && "$(cat "$stamp")" == "$recipe" ]]; then
        log "libpng and libjpeg-turbo for Windows are built"
        return 0
    fi

    fetch_sources
    rm -rf "$prefix"
    local cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                 -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_COMPILER_LAUNCHER="$(command -v ccache || true)")

    log "Building libpng for Windows"
    unpack libpng libpng1.6
    quietly "$third_party/libpng.log" cmake -S "$third_party/libpng" -B "$third_party/libpng-build" "${cross[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF
    quietly "$third_party/libpng-build.log" cmake --build "$third_party/libpng-build" --parallel "$NIMBREL_JOBS"
    quietly "$third_party/libpng-install.log" cmake --install "$third_party/libpng-build"

    log "Building libjpeg-turbo for Windows"
    unpack libjpeg-turbo libjpeg-turbo
    quietly "$third_party/libjpeg-turbo.log" cmake -S "$third_party/libjpeg-turbo" \
        -B "$third_party/libjpeg-turbo-build" "${cross[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    quietly "$third_party/libjpeg-turbo-build.log" cmake --build "$third_party/libjpeg-turbo-build" \
        --parallel "$NIMBREL_JOBS" --target jpeg-static
    local jpeg_build="$third_party/libjpeg-turbo-build" jpeg_source="$third_party/libjpeg-turbo"
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$jpeg_build/libjpeg.a" "$prefix/lib/"
    # JUCE reads libjpeg's internals (jpegint.h, as Debian's -dev package ships it).
    cp "$jpeg_source/jpeglib.h" "$jpeg_source/jmorecfg.h" "$jpeg_source/jerror.h" "$jpeg_source/jpegint.h" \
        "$prefix/include/"
    # The Windows jconfig.h leaves out its boolean typedef once windows.h has declared the same
    # one, so the libjpeg headers would depend on what was included before them.
    sed -e '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
        "$jpeg_build/jconfig.h" >"$prefix/include/jconfig.h"
    ! grep -q __RPCNDR_H__ "$prefix/include/jconfig.h"

    echo "$recipe" >"$stamp"
}

build_libraries

log "Building the Windows module, the host bench and the Windows tests (Release) in $windows_dir"
configure_build "$windows_dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DNIMBREL_BUILD_TESTS=ON -DNIMBREL_BUILD_BENCHMARKS=OFF \
    -DNIMBREL_LINUX_BUILD_DIR="$NIMBREL_BUILD_DIR" \
    -DNIMBREL_VALIDATORS="${NIMBREL_VALIDATORS:-$NIMBREL_ROOT/../shared/validators}"
build_targets "$windows_dir"

log "Built $windows_dir/Nimbrel_artefacts/Release/VST3/Nimbrel.vst3"
