# Sourced by the window tests that need an X server: starts a virtual one
# on a free display (no window manager, no TCP), sets DISPLAY, and stops it
# by its pid when the test ends.  Without Xvfb the test is skipped.  The
# screen is 1280 x 1024 in 24 bits unless XVFB_SCREEN says otherwise.
start_xserver() {
  if ! command -v Xvfb >/dev/null; then
    echo "skipped: no Xvfb" >&2
    exit 77
  fi
  local fifo
  fifo=$(mktemp -u "$PWD/xfd.XXXXXX")
  mkfifo "$fifo"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${XVFB_SCREEN:-1280x1024x24}" 3>"$fifo" 2>xvfb.log &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null; wait $XVFB_PID 2>/dev/null' EXIT
  local num
  if ! read -r -t 20 num <"$fifo"; then
    echo "Xvfb did not start" >&2
    cat xvfb.log >&2
    exit 1
  fi
  rm -f "$fifo"
  export DISPLAY=:$num
  unset VEQENT_WINSYS
}
# Runs a command under a time limit, so that a window that never closes
# fails the test instead of hanging it.  The collector's torture mode runs
# a program that draws pixel by pixel many times slower, so it gets longer.
limited() {
  local secs=60
  [[ -n ${VEQENT_GCTORTURE-} ]] && secs=300
  timeout -k 5 "$secs" "$@"
}
