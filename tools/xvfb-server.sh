#!/bin/sh
# The one way the project starts a private X server, for the tests
# (tests/support/xvfb.h) and for the scripts (tools/private-xvfb.sh):
#
#   tools/xvfb-server.sh FD [WIDTHxHEIGHT]
#
# Becomes Xvfb on the first free display number, with one screen of
# WIDTHxHEIGHT (default 1280x1024) in 24-bit colour, no TCP, and no reset
# when the last client goes. The server writes its display number to
# descriptor FD once it accepts clients.
set -eu
exec Xvfb -displayfd "$1" -screen 0 "${2:-1280x1024}x24" -nolisten tcp -noreset
