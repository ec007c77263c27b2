#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian: no error and no
# warning. With CI=true (never by default: it changes the machine) it also
# installs the package with apt-get, runs the installed program, finds its
# manual page, and removes again exactly what the installation added.
set -euo pipefail
cd "$(dirname "$0")/../.."

deb=$(./scripts/package | tail -n 1)
echo "check_package: $deb"
dpkg-deb --info "$deb" | sed -n '/Depends:/p'

# Informational tags are shown, but only errors and warnings fail.
status=0
report=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$report" || true
if ((status != 0)); then
  echo "check_package: lintian found errors or warnings" >&2
  exit 1
fi

[[ "${CI:-}" == "true" ]] || { echo "check_package: built and clean (install test runs with CI=true)"; exit 0; }

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
if dpkg-query -W -f='${Status}' tirvane-decoder 2>/dev/null | grep -q "install ok installed"; then
  echo "check_package: tirvane-decoder is already installed here; the install test leaves it alone" >&2
  exit 1
fi
before=$(mktemp)
work=$(mktemp -d)
dpkg-query -W -f='${Package}\n' | sort >"$before"
cleanup() {
  # Everything the installation brought, and nothing else, goes again.
  local added
  added=$(comm -13 "$before" <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' |
            awk '$1 ~ /^[ih]/ {print $2}' | sort) | tr '\n' ' ')
  if [[ -n "$added" ]]; then
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq $added >/dev/null
  fi
  rm -rf "$before" "$work"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null
[[ $(/usr/bin/tirvane-decoder --version) == "tirvane-decoder $(dpkg-deb -f "$deb" Version)" ]]
cp examples/sample-pass.kss "$work/"
/usr/bin/tirvane-decoder --export csv,mag,tlm "$work/sample-pass.kss"
[[ $(wc -l <"$work/sample-pass.csv") -gt 1 && -s "$work/sample-pass_mag.csv" && -s "$work/sample-pass.tlm" ]]
[[ $(man -w tirvane-decoder) == /usr/share/man/man1/tirvane-decoder.1.gz ]]
# The modules load from the program's library folder: the locale module for
# a decimal comma, the window module for a snapshot, the headless module for
# the recorder (which then finds no server on port 1).
LC_ALL=de_DE.UTF-8 /usr/bin/tirvane-decoder --export csv "$work/sample-pass.kss" 2>/dev/null
grep -q ',50;' "$work/sample-pass.csv"
QT_QPA_PLATFORM=offscreen /usr/bin/tirvane-decoder --snapshot "$work/window.png" "$work/sample-pass.kss"
[[ -s "$work/window.png" ]]
if /usr/bin/tirvane-decoder --live 127.0.0.1:1 --once 2>"$work/live.err"; then false; fi
grep -q 'cannot connect to 127.0.0.1:1' "$work/live.err"
echo "check_package: installed, ran --version, --export (also with a decimal comma), --snapshot, --live and man -w, and removed again"
