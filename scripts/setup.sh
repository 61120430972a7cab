#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent, no prompts.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build
  googletest libgtest-dev
  qt6-base-dev
  firebird-dev firebird3.0-server-core firebird3.0-utils
  xvfb
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
