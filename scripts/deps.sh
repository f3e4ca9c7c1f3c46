#!/bin/sh
# Installs what building and testing cpmhost needs, when it is missing.
# Costs nothing when everything is present: it only asks dpkg.
set -e

PACKAGES="g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev pasmo tmux libdsk4-dev cpmtools"
if [ "$1" = "--fuzz" ]; then
  PACKAGES="$PACKAGES clang libclang-rt-14-dev"
fi

missing=""
for package in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "cpmhost needs these Debian packages:$missing" >&2
  echo "Install them with:  sudo apt-get install -y$missing" >&2
  exit 1
fi
echo "Installing:$missing" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq $missing >&2
