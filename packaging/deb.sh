#!/bin/sh
# packaging/deb.sh PACKAGE_BUILD OUT_DIR
# The .deb of PACKAGE_BUILD (configured for /usr and built) into OUT_DIR, the
# same bytes whoever makes it: cpack takes the modes of the archive's
# members and of the package's folders from the files it writes, so it runs
# under umask 022 whatever the builder's own; the dates are the sources'
# (SOURCE_DATE_EPOCH, packaging/cpack_options.cmake.in).
set -e
umask 022
cd "$1"
exec cpack -G DEB -B "$2"
