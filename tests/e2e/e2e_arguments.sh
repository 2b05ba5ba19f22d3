#!/usr/bin/env bash
# Arguments after the first change nothing through the real binary, Qt's own options among them:
# the message is drawn as without them (not mirrored, the icon on the left, the buttons Yes No
# Cancel from the left), it appears on this display and the program ends when it is closed. Qt's
# environment (QT_QPA_PLATFORM) is still followed.
source "$(dirname "$0")/lib.sh"
start_display
export LC_ALL=C.UTF-8

cfg="$WORK/ask.cfg"
printf '[Message1]\nText=Lunch now?\nType=3\nDelay=FALSE\nTime=0\nButtons=YESNOCANCEL\n' >"$cfg"
printf 'QPushButton { color: red; background: yellow; }\n' >"$WORK/loud.qss"

# Shows the message with the arguments given, photographs it once the program has handled its
# first events, closes it with Return (Yes); sets SHOT to the photograph, or WHY when it fails.
photograph() {
  local name=$1 id
  shift
  SHOT='' WHY=''
  start_app "/c$cfg" "$@"
  id=$(wait_window Confirm 10) || { WHY="no message"; return 1; }
  activate "$id"
  keys_handled "$id" || { WHY="the message went away"; return 1; }
  import -window "$id" "$WORK/$name.png" 2>/dev/null
  message_key_to "$id" Return
  wait_exit "$APP_PID" 10 || { WHY="still running after Return"; return 1; }
  [ "$EXIT_STATUS" = 0 ] || { WHY="status $EXIT_STATUS"; return 1; }
  [ ! -s "$APP_ERR" ] || { WHY="stderr: $(cat "$APP_ERR")"; return 1; }
  SHOT=$WORK/$name.png
}

# Pixels that differ between two photographs.
differ() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

photograph plain || { fail "without further arguments: $WHY"; finish; }
plain=$SHOT
pass "the message without further arguments"
# The same program twice draws the same pixels, so any difference below is the argument's.
photograph again && [ "$(differ "$plain" "$SHOT")" = 0 ] && pass "two runs draw the same message" ||
  fail "two runs differ: $WHY $SHOT"

cases=(
  "-reverse|-reverse"
  "-platform offscreen|-platform offscreen"
  "-style windows|-style windows"
  "-stylesheet|-stylesheet $WORK/loud.qss"
  "-display of no display|-display :9999"
  "a second config file|/c$WORK/none.cfg"
)
for i in "${!cases[@]}"; do
  IFS='|' read -r name arguments <<<"${cases[$i]}"
  # shellcheck disable=SC2086
  if photograph "case$i" $arguments; then
    diff=$(differ "$plain" "$SHOT")
    [ "$diff" = 0 ] && pass "$name: the message as without it" ||
      fail "$name: $diff pixels differ ($SHOT)"
  else
    fail "$name: $WHY"
  fi
done

finish
