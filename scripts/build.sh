#!/usr/bin/env bash
# Configures and builds one preset (debug by default). KO_WERROR=1 in the environment turns
# compiler warnings into errors, as CI does.
set -euo pipefail
preset=${1:-debug}
cd "$(dirname "$0")/.."
werror=OFF
if [ "${KO_WERROR:-0}" = "1" ]; then werror=ON; fi
cmake --preset "$preset" -DKO_WERROR="$werror" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
