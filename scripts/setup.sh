#!/usr/bin/env bash
# Installs the Debian packages Folioport needs to build, test and run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-image-formats-plugins libqt6svg6
  libxml2-dev libxslt1-dev xsltproc libzip-dev zlib1g-dev libgmp-dev
  xvfb xauth openbox xdotool x11-utils libx11-dev
  pandoc poppler-utils fop libreoffice-writer-nogui
  libpoppler-qt6-dev libqpdf-dev qpdf libtiff-dev libgif-dev
  libreoffice-impress-nogui libdjvulibre-dev djvulibre-bin libgxps-dev python3-uno
  libsndfile1-dev libpulse-dev
  libmobi-tools mpack
  fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
