#!/usr/bin/env bash
# Configures and builds one preset (debug by default). KO_WERROR=1 in the environment turns
# compiler warnings into errors, as CI does.
set -euo pipefail
preset=${1:-debug}
cd "$(dirname "$0")/.."
werror=OFF
if [ "${KO_WERROR:-0}" = "1" ]; then werror=ON; fi
# The compiler cache lives outside the clone (ccache's own folder under the user's cache) and
# takes paths relative to the clone, so that a fresh clone or a second work tree reuses what
# another one compiled.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake --preset "$preset" -DKO_WERROR="$werror" "${launcher[@]}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
