#!/usr/bin/env bash
# libwebp and giflib for the web page's animation export, and libjpeg-turbo,
# libpng with zlib and libexif for the page's decoding of a picked picture,
# compiled to WebAssembly from Debian's own source packages, at the versions
# that the host's -dev packages come from, so that the page decodes and
# encodes with the same library code as picshow-record.
#
#   tools/web-libs.sh DIR    # the libraries and headers go to DIR/prefix, and
#                            # libwebp and giflib built for threads (-pthread)
#                            # to DIR/prefix-threads
#   tools/web-libs.sh --sources ETC_APT CODENAME
#                            # only prints the deb-src lines it would use
#   tools/web-libs.sh --same-upstream VERSION < VERSIONS
#                            # only prints the versions it would try in
#                            # place of VERSION, gone from the archive
#
# The sources come through a private apt configuration under DIR: the
# machine's own Debian archives for its release, as deb-src, with lists and
# cache of their own, so the system's apt state stays as it was. Nothing is
# done when DIR/prefix already holds these versions. Needs emcc and emcmake
# (Debian's emscripten) and dpkg-source (dpkg-dev).
set -euo pipefail

usage() {
  echo "usage: $0 DIR | --sources ETC_APT CODENAME | --same-upstream VERSION < VERSIONS" >&2
  exit 64
}

# The archives of etc_apt (/etc/apt) for the release codename (the release
# itself, -updates, -security) as deb-src lines: from the one-line entries
# of sources.list and the deb822 stanzas of sources.list.d/*.sources that
# are for binary packages and not disabled. Keeps each entry's options
# (signed-by above all), and names no archive of its own.
deb_src_lines() {
  local etc_apt=$1 codename=$2
  if [ -f "$etc_apt/sources.list" ]; then
    awk -v release="$codename" '
      { sub(/[ \t]*#.*/, "") }
      $1 == "deb" {
        i = 2
        options = ""
        if ($2 ~ /^\[/) {
          while (i <= NF && options !~ /\]$/) options = options (options == "" ? "" : " ") $(i++)
        }
        uri = $(i++)
        suite = $(i++)
        if (suite != release && index(suite, release "-") != 1) next
        line = "deb-src " (options == "" ? "" : options " ") uri " " suite
        for (; i <= NF; i++) line = line " " $i
        print line
      }' "$etc_apt/sources.list"
  fi
  for file in "$etc_apt"/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v release="$codename" '
      function flush(   n, m, s, uris, suites, i, j, line) {
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no") {
          n = split(uri_list, uris, " ")
          m = split(suite_list, suites, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) {
            s = suites[j]
            if (s != release && index(s, release "-") != 1) continue
            line = "deb-src " (signed == "" ? "" : "[signed-by=" signed "] ") uris[i] " " s
            print line " " components
          }
        }
        types = uri_list = suite_list = components = signed = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      # The further lines of a field that spans several (a key in place).
      /^[ \t]/ { next }
      {
        key = tolower($1); sub(/:$/, "", key)
        value = $0; sub(/^[^:]*:[ \t]*/, "", value)
        if (key == "types") types = value
        else if (key == "uris") uri_list = value
        else if (key == "suites") suite_list = value
        else if (key == "components") components = value
        else if (key == "signed-by") signed = value
        else if (key == "enabled") enabled = tolower(value)
      }
      END { flush() }' "$file"
  done
}

# Of the source versions on standard input, one a line, those of the same
# upstream release as $1 (the same epoch and upstream version, another
# Debian revision), newest first.
same_upstream() {
  local v
  sort -u -V -r | while read -r v; do
    if [ "${v%-*}" = "${1%-*}" ] && [ "$v" != "$1" ]; then echo "$v"; fi
  done
}

if [ "${1:-}" = --sources ]; then
  [ $# -eq 3 ] || usage
  deb_src_lines "$2" "$3"
  exit 0
fi
if [ "${1:-}" = --same-upstream ]; then
  [ $# -eq 2 ] || usage
  same_upstream "$2"
  exit 0
fi
[ $# -eq 1 ] || usage
mkdir -p "$1"
dir=$(cd "$1" && pwd)
prefix=$dir/prefix
threads_prefix=$dir/prefix-threads

source_of() {
  dpkg-query -W -f='${source:Package}=${source:Version}' "$1"
}
webp=$(source_of libwebp-dev)
gif=$(source_of libgif-dev)
jpeg=$(source_of libjpeg62-turbo-dev)
png=$(source_of libpng-dev)
zlib=$(source_of zlib1g-dev)
exif=$(source_of libexif-dev)
# The recipe below is part of what was built.
stamp="$webp $gif $jpeg $png $zlib $exif $(sha256sum < "$0" | cut -c1-16)"
built() { [ -f "$1/versions" ] && [ "$(cat "$1/versions")" = "$stamp" ]; }
if built "$prefix" && built "$threads_prefix"; then exit 0; fi

. /etc/os-release
codename=$VERSION_CODENAME
apt_dir=$dir/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
deb_src_lines /etc/apt "$codename" > "$apt_dir/sources.list"
if [ ! -s "$apt_dir/sources.list" ]; then
  echo "$0: no Debian archive for $codename in /etc/apt" >&2
  exit 1
fi

apt=(apt-get -q -o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=-"
     -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
"${apt[@]}" update
rm -rf "$dir/src"
mkdir -p "$dir/src"

# The source package at the host's version (name=version). A security
# update that the host has not installed yet leaves the archive without it:
# then the archive's newest revision of the same upstream release, said in
# one line.
fetch() {
  local name=${1%%=*} version=${1#*=} v
  if (cd "$dir/src" && "${apt[@]}" source "$1"); then return 0; fi
  for v in $(apt-cache -o "Dir::Etc::sourcelist=$apt_dir/sources.list" \
               -o "Dir::Etc::sourceparts=-" -o "Dir::State::Lists=$apt_dir/lists" \
               -o "Dir::Cache=$apt_dir/cache" showsrc "$name" |
             sed -n 's/^Version: //p' | same_upstream "$version"); do
    if (cd "$dir/src" && "${apt[@]}" source "$name=$v"); then
      echo "$0: $name $version is no longer in the archive; building $v, of the same upstream release" >&2
      return 0
    fi
  done
  echo "$0: no source of $name $version in the archive (apt-get upgrade brings the host level)" >&2
  return 1
}
for package in "$webp" "$gif" "$jpeg" "$png" "$zlib" "$exif"; do fetch "$package"; done

source_dir() { find "$dir/src" -maxdepth 1 -type d -name "$1" | head -n 1; }
webp_src=$(source_dir 'libwebp-*')
gif_src=$(source_dir 'giflib-*')
jpeg_src=$(source_dir 'libjpeg-turbo-*')
png_src=$(source_dir 'libpng1.6-*')
zlib_src=$(source_dir 'zlib-*')
exif_src=$(source_dir 'libexif-*')

# Both libraries into the prefix $1, with the compiler flags $2.
build_into() {
  local into=$1 flags=$2 work
  work=$dir/build-$(basename "$into")
  rm -rf "$into" "$work"
  # libwebp with its muxer and animation encoder, no tools, and without
  # the threads of its own that the recorder does not use either. Its SSE2
  # and SSE4.1 code, which the host's build runs, compiles to WebAssembly's
  # 128-bit SIMD through emscripten's intrinsics headers.
  emcmake cmake -S "$webp_src" -B "$work/webp" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$into" -DWEBP_USE_THREAD=OFF \
    -DWEBP_ENABLE_SIMD=ON -DCMAKE_C_FLAGS="-msimd128 $flags" \
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
  cmake --build "$work/webp" -j "${JOBS:-4}"
  cmake --install "$work/webp"

  # giflib has only a Makefile for the host; its library is a handful of
  # C files.
  mkdir -p "$into/include" "$into/lib" "$work/gif"
  local objects=() c
  for c in dgif_lib egif_lib gifalloc gif_err gif_hash openbsd-reallocarray; do
    emcc -O2 $flags -c "$gif_src/$c.c" -o "$work/gif/$c.o"
    objects+=("$work/gif/$c.o")
  done
  emar rcs "$into/lib/libgif.a" "${objects[@]}"
  cp "$gif_src/gif_lib.h" "$into/include/"
}

# The decoders of a picked picture, for the page alone (no threads there):
# the same libraries as the host's decoders use, without their SIMD code,
# which is x86 assembly in libjpeg-turbo.
build_decoders_into() {
  local into=$1 work o c objects
  work=$dir/build-decoders
  rm -rf "$work"
  mkdir -p "$work/include/libexif" "$into/include/libexif" "$into/lib"
  # libjpeg-turbo's CMake build, the JPEG 6.2 interface as Debian's
  # libjpeg62-turbo. Its size checks run a test program, which the
  # cross build cannot: WebAssembly's size_t and long are 4 bytes.
  emcmake cmake -S "$jpeg_src" -B "$work/jpeg" -DCMAKE_BUILD_TYPE=Release \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
  cmake --build "$work/jpeg" -j "${JOBS:-4}" --target jpeg-static
  cp "$work/jpeg/libjpeg.a" "$into/lib/"
  cp "$work/jpeg/jconfig.h" "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" \
    "$into/include/"

  # zlib's inflate, libpng's reader with its stock configuration, and
  # libexif: a handful of C files each, compiled here as giflib is.
  # What libexif's configure writes: its stdint header and the package
  # name.
  cp "$png_src/scripts/pnglibconf.h.prebuilt" "$work/include/pnglibconf.h"
  echo '#include <stdint.h>' > "$work/include/libexif/_stdint.h"
  echo '#define GETTEXT_PACKAGE "libexif-12"' > "$work/include/config.h"
  cp "$zlib_src/zlib.h" "$zlib_src/zconf.h" "$png_src/png.h" "$png_src/pngconf.h" \
    "$work/include/pnglibconf.h" "$into/include/"
  cp "$exif_src"/libexif/*.h "$work/include/libexif/_stdint.h" "$into/include/libexif/"
  library() {  # NAME SOURCE_DIR FILES...
    local name=$1 from=$2
    shift 2
    objects=()
    for c in "$@"; do
      o=$work/$name/${c//\//_}.o
      mkdir -p "$work/$name"
      emcc -O2 -I "$work/include" -I "$into/include" -I "$from" -c "$from/$c.c" -o "$o"
      objects+=("$o")
    done
    emar rcs "$into/lib/lib$name.a" "${objects[@]}"
  }
  library z "$zlib_src" adler32 crc32 inffast inflate inftrees zutil
  library png "$png_src" png pngerror pngget pngmem pngread pngrio pngrtran pngrutil pngset \
    pngtrans
  library exif "$exif_src" $(cd "$exif_src" && find libexif -name '*.c' | sed 's/\.c$//' | sort)
}

build_into "$prefix" ""
build_decoders_into "$prefix"
echo "$stamp" > "$prefix/versions"
# For the export on threads: WebAssembly's shared memory takes code built
# for it, every object of the module.
build_into "$threads_prefix" -pthread
echo "$stamp" > "$threads_prefix/versions"
