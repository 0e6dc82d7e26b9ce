# Shared by the quick-start scripts: package installation and the build configuration.
# Sourced, not run.

NIMBREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NIMBREL_BUILD_DIR="${NIMBREL_BUILD_DIR:-$NIMBREL_ROOT/build}"
NIMBREL_JOBS="${NIMBREL_JOBS:-$(nproc)}"

# What a fresh Debian 12 machine needs to build, test and benchmark the plug-in.
NIMBREL_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source juce-tools
    libgtest-dev googletest libbenchmark-dev
    libxsimd-dev
    xvfb xauth fonts-dejavu-core xdotool imagemagick libxres-dev
    libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxrender-dev libxinerama-dev libxcursor-dev
    libasound2-dev libpng-dev libjpeg-dev zlib1g-dev
    # What the prebuilt plug-in validators load at run time.
    libasound2 libfreetype6 libpng16-16 libjpeg62-turbo libflac12 libvorbis0a libvorbisenc2 libvorbisfile3 libogg0
    zlib1g
)

# What the Windows build and its checks add (scripts/build-windows.sh): the mingw-w64 cross
# compilers, zlib for them, dpkg-source to unpack the libpng and libjpeg-turbo sources, Wine
# to run the Windows programs, and exiftool to read the module's version resource.
NIMBREL_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    dpkg-dev wine wine64 libimage-exiftool-perl
)

# Every step's log line gives the time since the first script started (build-windows.sh, run
# from test.sh, continues test.sh's clock).
NIMBREL_STARTED="${NIMBREL_STARTED:-$(date +%s)}"
export NIMBREL_STARTED

log() {
    local elapsed=$(($(date +%s) - NIMBREL_STARTED))
    printf '\n==> [%d:%02d] %s\n' $((elapsed / 60)) $((elapsed % 60)) "$*"
}

# install_packages [packages...]: the build packages when none is named.
install_packages() {
    local wanted=("$@")
    [[ ${#wanted[@]} -gt 0 ]] || wanted=("${NIMBREL_PACKAGES[@]}")
    local missing=()
    local package
    for package in "${wanted[@]}"; do
        if [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)" != ii* ]]; then
            missing+=("$package")
        fi
    done

    if [[ ${#missing[@]} -eq 0 ]]; then
        log "All build packages are installed"
        return 0
    fi

    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
            return 1
        fi
    fi

    log "Installing ${missing[*]}"
    # A mirror that hiccups once should not fail the whole run.
    local attempt
    for attempt in 1 2 3; do
        if "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null \
            && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
                apt-get install -y --no-install-recommends "${missing[@]}" </dev/null; then
            return 0
        fi
        echo "apt-get failed (attempt $attempt of 3)" >&2
        sleep $((attempt * 10))
    done
    return 1
}

# configure_build DIR [extra cmake arguments...]
configure_build() {
    local dir="$1"
    shift
    cmake -S "$NIMBREL_ROOT" -B "$dir" -G Ninja "$@"
}

# build_targets DIR [targets...]: every target when none is named.
build_targets() {
    local dir="$1"
    shift
    if [[ $# -eq 0 ]]; then
        cmake --build "$dir" --parallel "$NIMBREL_JOBS"
    else
        cmake --build "$dir" --parallel "$NIMBREL_JOBS" --target "$@"
    fi
}
