#!/usr/bin/env bash
# wine-run.sh PROGRAM [ARGS...] -- runs a Windows program of the build under
# Wine and exits with its status. CTest runs every Windows test through it
# (the toolchain file names it as the emulator).
#
# The prefix is WINEPREFIX when set, else ~/.wine-korvo. It is made on first
# use, with the null graphics driver (windows and timers need no display).
# One wineserver is kept running for the prefix between programs, which
# makes each start take well under a second instead of seconds; it ends by
# itself KORVO_WINE_LINGER seconds (default 120) after the last program, or
# at once with `WINEPREFIX=... wineserver -k`.
set -uo pipefail

if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh PROGRAM [ARGS...]" >&2
  exit 2
fi

export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-korvo}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No prompts to fetch Wine's .NET and HTML engines, which nothing here uses,
# and no debugger waiting on a program that crashed: it just ends.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}"
linger="${KORVO_WINE_LINGER:-120}"

mkdir -p "$WINEPREFIX"
# Programs started while the server and Wine's own service processes start
# would hand them their standard output: tests run in parallel wait here
# until the server is up, started with none of a caller's descriptors.
exec 9>"$WINEPREFIX/.korvo-lock"
flock 9
server_pid_file="$WINEPREFIX/.korvo-wineserver.pid"
if ! { [ -f "$server_pid_file" ] && kill -0 "$(cat "$server_pid_file")" 2>/dev/null; }; then
  setsid wineserver -f -p"$linger" </dev/null >/dev/null 2>&1 9>&- &
  echo $! >"$server_pid_file"
  if [ ! -f "$WINEPREFIX/.korvo-ready" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 9>&-
    # The desktop keeps the driver it started with: start again, so that
    # windows are made with the null one.
    wineserver -k </dev/null >/dev/null 2>&1 9>&-
    wineserver -w </dev/null >/dev/null 2>&1 9>&-
    setsid wineserver -f -p"$linger" </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$server_pid_file"
    wineboot </dev/null >/dev/null 2>&1 9>&-
    touch "$WINEPREFIX/.korvo-ready"
  else
    wineboot </dev/null >/dev/null 2>&1 9>&-
  fi
fi
exec 9>&-

exec wine "$@"
