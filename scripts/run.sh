#!/usr/bin/env bash
# Set-up and the main job: builds the Release bundle, installs it into ~/.vst3 and runs the
# headless VST3 host on it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVANE_BUILD_DIR:-$root/build}"
out="${KORVANE_OUT_DIR:-$root/out}"

bash "$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"

bundle="$build/Korvane_artefacts/Release/VST3/Korvane.vst3"
mkdir -p "$HOME/.vst3" "$out"
rm -rf "$HOME/.vst3/Korvane.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Korvane.vst3"

host="$build/KorvaneHost_artefacts/KorvaneHost"
if [ -x "$host" ]; then
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        "$host" --plugin "$HOME/.vst3/Korvane.vst3" --out "$out"
    echo "Rendered audio and the view's screenshot are in $out"
fi
