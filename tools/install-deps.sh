#!/usr/bin/env bash
# Installs the Debian packages of the groups named (tools/packages/GROUP.txt;
# every group when none is named) that are missing: apt-get directly as
# root, through sudo otherwise; without sudo, names them and the command
# for root, and ends with 77. Does nothing when all are there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=()
if [ $# -eq 0 ]; then
  lists=("$here"/packages/*.txt)
else
  for group in "$@"; do
    list=$here/packages/$group.txt
    if [ ! -f "$list" ]; then
      echo "install-deps.sh: no package group '$group' (tools/packages/)" >&2
      exit 64
    fi
    lists+=("$list")
  done
fi
missing=()
while read -r pkg _; do
  case "$pkg" in ''|'#'*) continue ;; esac
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done < <(cat "${lists[@]}" | sort -u)
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  # No way to root from here: say what root has to run, and fail as
  # sysexits.h's EX_NOPERM.
  echo "install-deps.sh: missing Debian packages: ${missing[*]}" >&2
  echo "install-deps.sh: as root, run: su -c 'apt-get install --no-install-recommends ${missing[*]}'" >&2
  exit 77
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# .ci/run has already refreshed the package lists.
if [ "${PICSHOW_APT_UPDATED:-}" != 1 ]; then "${sudo[@]}" apt-get update; fi
"${sudo[@]}" apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
