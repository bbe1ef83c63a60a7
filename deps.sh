#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, once.
set -euo pipefail
packages=(g++ cmake ninja-build bison libgtest-dev zlib1g-dev libgmp-dev
          libpng-dev libjpeg62-turbo-dev libgdbm-dev libgdbm-compat-dev libcrypt-dev python3 strace
          iproute2 util-linux unixodbc-dev odbcinst libsqliteodbc netbase libssl-dev ca-certificates openssl
          libx11-dev libxext-dev xvfb xdotool python3-tk
          libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri python3-opengl python3-pil
          libasound2-dev timgm6mb-soundfont shared-mime-info
          libfreetype-dev libfontconfig-dev fonts-dejavu-core)
# Installed without what they recommend, which would be whole desktop
# programs (the synthesiser recommends a GUI for itself).
lean=(fluidsynth)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=() missing_lean=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
for p in "${lean[@]}"; do installed "$p" || missing_lean+=("$p"); done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_lean[@]} -eq 0 ] && exit 0
sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
[ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y -qq "${missing[@]}"
[ ${#missing_lean[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${missing_lean[@]}"
