#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine. Idempotent; run as root.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/.deps"
jucePrefix="$deps/juce"
stamp="$deps/.packages-installed"

packages=(
  cmake g++ ninja-build make pkg-config
  libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
  libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev libasound2-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsleef-dev clang-14 libclang-rt-14-dev
  xvfb xauth xdotool imagemagick sox ccache patch
)

mkdir -p "$deps"

if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "${packages[*]}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${packages[@]}"
  echo "${packages[*]}" > "$stamp"
fi

# The archive address is read from this machine's own apt configuration, never written down here.
archiveUri() {
  local uri
  uri=$(grep -hE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null \
          | awk '{print $2}' | grep -v -- '-security' | head -n 1 || true)
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(grep -E '^deb ' /etc/apt/sources.list | awk '{print $2}' | grep -v -- '-security' | head -n 1 || true)
  fi
  [ -n "$uri" ] || { echo "setup: no Debian archive found in the apt configuration" >&2; exit 1; }
  echo "$uri"
}

# JUCE 8 comes from Debian's next release, unpacked privately; the system's apt state is left alone.
aptDir="$deps/apt"
unpackJuce() {
  rm -rf "$jucePrefix"
  mkdir -p "$jucePrefix"
  for deb in "$aptDir"/debs/*.deb; do dpkg-deb -x "$deb" "$jucePrefix"; done
}

if [ ! -f "$jucePrefix/usr/share/juce/modules/juce_core/juce_core.h" ]; then
  rm -rf "$aptDir"
  mkdir -p "$aptDir/lists/partial" "$aptDir/cache/archives/partial" "$aptDir/debs"
  echo "deb $(archiveUri) trixie main" > "$aptDir/sources.list"
  aptOptions=(-o "Dir::Etc::sourcelist=$aptDir/sources.list" -o "Dir::Etc::sourceparts=-"
              -o "Dir::State::Lists=$aptDir/lists" -o "Dir::Cache=$aptDir/cache")
  apt-get "${aptOptions[@]}" update -qq
  (cd "$aptDir/debs" && apt-get "${aptOptions[@]}" download juce-modules-source-data juce-modules-source)
  unpackJuce
fi

# A copy patched with other versions of the fixes is unpacked afresh from the packages downloaded.
fixesStamp="$jucePrefix/.fixes"
fixesSum="$(cat "$root"/scripts/patches/*.patch 2>/dev/null | sha256sum | cut -d' ' -f1)"
if [ "$(cat "$fixesStamp" 2>/dev/null)" != "$fixesSum" ] && compgen -G "$aptDir/debs/*.deb" > /dev/null; then
  unpackJuce
fi

# The framework fixes the project carries (see the README), applied to the unpacked copy on every run.
# A fix that neither applies nor is already in place stops the set-up: the framework has changed
# under it.
moduleDir="$jucePrefix/usr/share/juce/modules"
for fix in "$root"/scripts/patches/*.patch; do
  [ -e "$fix" ] || continue
  if patch -d "$moduleDir" -p1 -R -s -f --dry-run < "$fix" > /dev/null 2>&1; then
    continue
  elif patch -d "$moduleDir" -p1 -s -f --dry-run < "$fix" > /dev/null 2>&1; then
    patch -d "$moduleDir" -p1 -s -f --no-backup-if-mismatch < "$fix"
    echo "setup: applied $(basename "$fix")"
  else
    echo "setup: $(basename "$fix") neither applies to nor is already in $moduleDir; update the patch" >&2
    exit 1
  fi
done

echo "$fixesSum" > "$fixesStamp"

versionFile="$jucePrefix/usr/share/juce/modules/juce_core/system/juce_StandardHeader.h"
major=$(grep -m1 -E '#define JUCE_MAJOR_VERSION' "$versionFile" | awk '{print $3}' | tr -d '\r')
if [ "$major" != "8" ]; then
  echo "setup: JUCE 8 is required, found major version '$major'" >&2
  exit 1
fi
echo "setup: JUCE $(grep -E '#define JUCE_(MAJOR|MINOR|BUILDNUMBER)' "$versionFile" | awk '{print $3}' | tr -d '\r' | paste -sd.) ready in $jucePrefix"
