#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing, then the grammars
# of the coloured languages (grammars/package-lock.json) with npm ci when they are not those of
# the lock file.
set -euo pipefail

packages=(cmake g++ make ccache pkg-config libutf8proc-dev libuchardet-dev libeditorconfig-dev libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev libgl-dev tmux xvfb xdotool xclip x11-apps imagemagick poppler-utils fonts-liberation2 clang clang-format desktop-file-utils groff-base man-db dpkg-dev util-linux
  libtree-sitter-dev libpcre2-dev)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
# npm comes with Debian's nodejs and npm; a machine with another build of node keeps its own.
if ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

grammars="$(cd "$(dirname "$0")/.." && pwd)/grammars"
if ! cmp -s "$grammars/package-lock.json" "$grammars/node_modules/.ko-installed-lock"; then
  echo "Installing the grammars (npm ci in grammars/)"
  (cd "$grammars" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$grammars/package-lock.json" "$grammars/node_modules/.ko-installed-lock"
fi
