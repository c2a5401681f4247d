#!/usr/bin/env bash
# The first commands of a newcomer, on a bare Debian 12: a minbase chroot
# made with debootstrap, with make and git added and nothing else, in which a
# fresh clone's `make run` installs the show's group, builds, and ends as the
# show ends without a display (its line, and 69); then the same again once
# libgtest-dev alone of the tests' group is there. Root only (debootstrap,
# chroot, mounts); runs with no standard input. The mounts live in a mount
# namespace of their own, so they end with it on every path; the chroot's
# folder is removed on every exit. The host's packages are not touched: its
# downloaded .deb files are only linked into the chroot's cache to save
# downloads.
#
#   tools/bare-debian.sh            # clones the commit checked out here
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = --inside ]; then
  root=$2
  # Only what a chroot needs: the processes, and a few devices (no /dev of
  # the host: no display of its own may be found).
  mount -t proc proc "$root/proc"
  for dev in null zero full random urandom; do
    [ -e "$root/dev/$dev" ] || touch "$root/dev/$dev"
    mount --bind "/dev/$dev" "$root/dev/$dev"
  done
  in_chroot() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive /bin/bash -c "$1" </dev/null
  }
  # A fresh clone's make run: the show's line about the display and 69 at
  # the end, after the build.
  make_run() {
    local log=$root/root/make-run-$1.log
    in_chroot "rm -rf /root/picshow && git clone -q /mnt/source.git /root/picshow && cd /root/picshow && make run" >"$log" 2>&1 || true
    tail -n 3 "$log" | sed "s/^/bare-debian.sh: $1: /"
    if ! tail -n 2 "$log" | grep -q "^picshow: cannot open a window: no display" ||
       ! tail -n 1 "$log" | grep -q "Error 69$"; then
      echo "bare-debian.sh: $1: make run did not end with the no-display line and 69:" >&2
      cat "$log" >&2
      exit 1
    fi
  }
  start=$SECONDS
  make_run "bare"
  echo "bare-debian.sh: bare: $((SECONDS - start)) s"
  start=$SECONDS
  in_chroot "apt-get install -y -q --no-install-recommends libgtest-dev" \
    >"$root/root/gtest.log" 2>&1 || { cat "$root/root/gtest.log" >&2; exit 1; }
  make_run "with libgtest-dev"
  # GoogleTest without the rest of its group: the tests are left out.
  if ! grep -q "tests not configured (no libgmock-dev" "$root/root/picshow/build/run/build.log"; then
    echo "bare-debian.sh: with libgtest-dev: no warning that the tests are left out" >&2
    exit 1
  fi
  echo "bare-debian.sh: with libgtest-dev: $((SECONDS - start)) s"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "bare-debian.sh: needs root (debootstrap, chroot and mounts)" >&2
  exit 77
fi
"$repo/tools/install-deps.sh" ci

# The Debian mirror that this machine's apt uses for bookworm, from its
# sources (one-line or deb822).
mirror=$(
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) break;
                       if ($(i + 1) == "bookworm") { print $i; exit } }'
)
if [ -z "$mirror" ]; then
  mirror=$(
    { cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
      awk 'BEGIN { RS = ""; FS = "\n" }
           { uri = ""; suites = ""
             for (i = 1; i <= NF; i++) {
               if ($i ~ /^URIs:/) { uri = $i; sub(/^URIs:[ \t]*/, "", uri); sub(/[ \t].*/, "", uri) }
               if ($i ~ /^Suites:/) suites = " " $i " "
             }
             if (uri != "" && suites ~ / bookworm /) { print uri; exit } }'
  )
fi
if [ -z "$mirror" ]; then
  echo "bare-debian.sh: no Debian mirror for bookworm in this machine's apt sources" >&2
  exit 1
fi

work=$(mktemp -d /var/tmp/picshow-bare-debian.XXXXXX)
trap 'rm -rf --one-file-system "$work"' EXIT
trap 'exit 130' INT TERM HUP
root=$work/root
started=$SECONDS

# The host's downloaded packages, linked where debootstrap and apt look
# first; a link is only a name, and neither changes the file it names.
mkdir -p "$root/var/cache/apt/archives"
find /var/cache/apt/archives -maxdepth 1 -name '*.deb' \
  -exec ln -t "$root/var/cache/apt/archives" {} + 2>/dev/null || true

echo "bare-debian.sh: debootstrap --variant=minbase bookworm from $mirror"
if ! debootstrap --variant=minbase --include=make,git bookworm "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1; then
  cat "$work/debootstrap.log" >&2
  exit 1
fi
echo "bare-debian.sh: the chroot: $((SECONDS - started)) s"
# debootstrap leaves no .deb behind; apt inside finds the host's again. And
# names resolve there as here.
find /var/cache/apt/archives -maxdepth 1 -name '*.deb' \
  -exec ln -t "$root/var/cache/apt/archives" {} + 2>/dev/null || true
cp /etc/resolv.conf /etc/hosts "$root/etc/"
# What a fresh clone gets: the commit checked out here.
git clone -q --bare --no-hardlinks "$repo" "$root/mnt/source.git"

unshare --mount --propagation private "$0" --inside "$root"
echo "bare-debian.sh: passed in $((SECONDS - started)) s"
