#!/usr/bin/env bash
# What a screen reader gets from the command line's message dialog, read through AT-SPI on a
# private session bus: its title, its text as displayed, and buttons it can press.
if [ -z "${MIVONEL_E2E_PRIVATE_BUS:-}" ]; then
  MIVONEL_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
start_display

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
# pyatspi is Debian's own module, for Debian's own interpreter.
reader() { env -u PYTHONPATH -u PYTHONHOME /usr/bin/python3 "$(dirname "$0")/atspi_dump.py" "$@"; }

printf '[Message1]\nText=Hello &reader^see you\nType=2\nDelay=FALSE\nButtons=YESNO\n' >"$WORK/hello.cfg"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# A screen reader listening as the message comes.
env -u PYTHONPATH -u PYTHONHOME /usr/bin/python3 "$(dirname "$0")/atspi_events.py" \
  --window Information >"$WORK/events" 2>&1 &
listener=$!
pids+=("$listener")
for _ in $(seq 100); do
  grep -q '^ready$' "$WORK/events" && break
  sleep 0.05
done
start_app "/c$WORK/hello.cfg"

read_as='Hello reader\nsee you'
if tree=$(reader --pid "$APP_PID" --window Information --description --press No 2>"$WORK/reader.err"); then
  pass "the dialog Information is in the tree"
  echo "$tree" | sed 's/^/  /'
  # No description: a screen reader would read it after the labels, the text a second time.
  grep -qxF "0|alert|Information|" <<<"$tree" &&
    pass "window: an alert titled Information, without a description" ||
    fail "the window is no alert named Information without a description"
  texts=$(grep -E '^[0-9]+\|label\|' <<<"$tree" | cut -d'|' -f3)
  [ "$texts" = "$read_as" ] && pass "one text, as displayed, with a plain line break: $texts" ||
    fail "texts: $(tr '\n' ';' <<<"$texts")"
  buttons=$(grep -E '^[0-9]+\|push button\|' <<<"$tree" | cut -d'|' -f3 | tr '\n' ' ')
  [ "$buttons" = "Yes No " ] && pass "push buttons Yes and No" || fail "push buttons: $buttons"
  expect_exit 0 "pressing No through AT-SPI ends the program"
else
  fail "AT-SPI reader: $(cat "$WORK/reader.err")"
fi
wait "$listener" || true
sed 's/^/  heard: /' "$WORK/events"
grep -qxF "window:activate|$APP_PID|alert|Information|" "$WORK/events" &&
  pass "announced as it appears: an alert" ||
  fail "no activation of the alert announced"
grep -qxF "focus:|$APP_PID|push button|Yes|" "$WORK/events" && pass "then its default button, Yes" ||
  fail "no focus on Yes announced"

# The default error box reads its message as it stands: the "&" of a value stays.
printf '[Message1]\nText=t\nType=2\nDelay=TRUE\nTime=R&D\nButtons=OK\n' >"$WORK/rd.cfg"
start_app "/c$WORK/rd.cfg"
if tree=$(reader --pid "$APP_PID" --window Mivonel --press OK 2>"$WORK/reader.err"); then
  texts=$(grep -E '^[0-9]+\|label\|' <<<"$tree" | cut -d'|' -f3-)
  grep -qE '^0\|alert\|Mivonel$' <<<"$tree" && pass "the error box is an alert too" ||
    fail "the error box is no alert"
  [ "$texts" = "'R&D' is not a valid integer value." ] && pass "error box text as it stands: $texts" ||
    fail "error box texts: $(tr '\n' ';' <<<"$texts")"
  expect_exit 1 "pressing OK on the error box ends the program"
else
  fail "AT-SPI reader, error box: $(cat "$WORK/reader.err")"
fi

finish
