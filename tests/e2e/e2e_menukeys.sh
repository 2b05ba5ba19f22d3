#!/usr/bin/env bash
# Enter and Esc in the editor's menu bar and menus through the real binary: they leave the menu or
# open and run its items, never OK or Cancel, so what was composed stays; then a Save through the
# file dialog writes it, and no file of the dialog's own is left in the user's folders.
if [ -z "${MIVONEL_E2E_PRIVATE_BUS:-}" ]; then
  MIVONEL_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
start_display
export LC_ALL=C.UTF-8
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
export XDG_CACHE_HOME=$WORK/home/.cache
mkdir -p "$HOME"

start_app
editor=$(wait_window "Mivonel v1.03" 10) || { fail "no editor window"; finish; }
activate "$editor"
click_at "$editor" 120 100                       # Memo1
xdotool type --delay 5 "kept text"

# Each sequence ends with the keyboard back in the window (the menu bar left, no menu open).
for keys in "alt Escape" "alt+f Escape Escape" "alt Right Escape Escape" "alt Return Escape Escape"; do
  # shellcheck disable=SC2086
  key_to "$editor" $keys
  if keys_handled "$editor" && is_viewable "$editor" && [ -z "$(find_window Error)" ]; then
    pass "$keys: the editor stays, nothing delivered"
  else
    fail "$keys: the editor ended or delivered"
    finish
  fi
done

# Alt, Right, Return opens the About menu; Return there runs its one item.
key_to "$editor" alt Right Return
sleep 0.3
[ -z "$(find_window Error)" ] && is_viewable "$editor" && pass "Alt, Right, Return: no delivery" ||
  fail "Alt, Right, Return delivered the message"
xdotool key Return
if about=$(wait_window "About Mivonel" 10); then
  pass "Return in the About menu opens the About window"
  key_to "$about" Return
  wait_gone "$about" 10 || fail "About stays open"
else
  fail "no About window from the About menu"
fi

# The text is still there: Save writes it.
key_to "$editor" F2
if dialog=$(wait_window "Save Mivonel Config File" 10); then
  activate "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 5 "$WORK/kept.cfg"
  xdotool key Return
  wait_gone "$dialog" 10 || fail "the Save dialog stays open"
  for _ in $(seq 100); do [ -s "$WORK/kept.cfg" ] && break; sleep 0.05; done
  grep -qx 'Text=kept text' "$WORK/kept.cfg" 2>/dev/null && pass "Save writes the text typed before" ||
    fail "saved: $(cat "$WORK/kept.cfg" 2>&1)"
else
  fail "no Save dialog"
fi

activate "$editor"
expect_exit 0 "Cancel ends the program" click_at "$editor" 540 56 # btnCancel
left=$(find "$HOME" -type f)
[ -z "$left" ] && pass "no file left under HOME" || fail "files under HOME: $left"
[ ! -s "$APP_ERR" ] && pass "nothing on stderr" || fail "stderr: $(cat "$APP_ERR")"

finish
