#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent, no prompts.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build
  googletest libgtest-dev
  qt6-base-dev qt6-translations-l10n
  firebird-dev firebird3.0-server-core firebird3.0-utils
  firebird3.0-server
  xvfb
  libxxhash-dev dosfstools
  fusefat ntfs-3g
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  # The Firebird server is here for the server-mode tests, which start a
  # server of their own on 127.0.0.1: the package's system service is not
  # started by the installation (README, "Server mode", starts it by hand).
  policy=/usr/sbin/policy-rc.d
  own_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    own_policy=1
  fi
  status=0
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" || status=$?
  if ((own_policy)); then $SUDO rm -f "$policy"; fi
  exit "$status"
fi
