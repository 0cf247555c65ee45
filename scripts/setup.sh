#!/usr/bin/env bash
# Installs every Debian package the build, the game, the tools and the tests need.
# Idempotent: when nothing is missing it only runs one dpkg-query and returns.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake ninja-build ccache pkg-config git python3
  # the linker of the builds (much faster than the default one on the big test programs)
  lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fuzz targets: clang, and the compiler runtime that holds libFuzzer and clang's sanitizers
  clang libclang-rt-14-dev
  # engine dependencies
  zlib1g-dev libminizip-dev libtinyxml2-dev uthash-dev libjansson-dev
  libcurl4-openssl-dev libssl-dev ca-certificates openssl
  libpng-dev libjpeg-dev libtiff-dev libwebp-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-noto-cjk
  # GL, window, audio
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm1 mesa-utils
  libsdl2-dev libopenal-dev libopenal1 libsndfile1-dev
  # display for window tests, content tools
  xvfb xauth librsvg2-bin lame sox
  # the kill runner kills the game at chosen system calls through strace
  strace
  # content tools run on the system Python with these modules and fonts
  python3-pil python3-numpy fonts-comfortaa fonts-dejavu-core
)

# One query for the whole list (a query per package costs seconds on every run). Packages dpkg
# has never heard of are left out of its answer (it complains on stderr), so they count as missing.
declare -A installed=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed["${name%%:*}"]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)

missing=()
for p in "${PACKAGES[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${#missing[@]} package(s): ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# apt-get and dpkg say several lines for every package: they go to a log, shown in full only when
# the installation fails (sudo asks for a password on the terminal itself).
log="$(mktemp "${TMPDIR:-/tmp}/setup-apt.XXXXXX.log")"
if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
  >"$log" 2>&1 </dev/null; then
  cat "$log"
  echo "setup: the installation failed; apt-get's output is above and in $log"
  exit 1
fi
rm -f "$log"
echo "setup: installed ${#missing[@]} package(s)"
