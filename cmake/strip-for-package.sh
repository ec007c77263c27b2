#!/bin/sh
# Strips a file for the Debian package as dh_strip does: besides the
# symbols, the .comment and .note sections, which only name the compiler.
exec strip --remove-section=.comment --remove-section=.note "$@"
