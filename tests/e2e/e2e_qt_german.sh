#!/usr/bin/env bash
# Under a German locale, Qt's own texts in the editor's Load dialog read in German, from Qt's
# catalogues, while the program's own texts stay English; read through AT-SPI as a screen reader
# gets them.
if [ -z "${MIVONEL_E2E_PRIVATE_BUS:-}" ]; then
  MIVONEL_E2E_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

# The locale, generated into a folder of this run: no system locale is needed or changed.
if ! command -v localedef >/dev/null; then
  fail "no localedef (Debian package locales)"; finish
fi
mkdir -p "$WORK/locale"
if ! localedef -i de_DE -f UTF-8 "$WORK/locale/de_DE.UTF-8" 2>"$WORK/localedef.err"; then
  fail "localedef de_DE.UTF-8: $(cat "$WORK/localedef.err")"; finish
fi
catalogue=/usr/share/qt6/translations/qtbase_de.qm
[ -f "$catalogue" ] || { fail "no $catalogue (Debian package qt6-translations-l10n)"; finish; }

start_display
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
here=$(cd "$(dirname "$0")" && pwd)
reader() { env -u PYTHONPATH -u PYTHONHOME /usr/bin/python3 "$here/atspi_dump.py" "$@"; }
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

unset LC_ALL LC_MESSAGES LANGUAGE
export LOCPATH=$WORK/locale LANG=de_DE.UTF-8
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$WORK"
start_app
editor=$(wait_window "Mivonel v1.03" 10) || { fail "no editor window"; finish; }
[ -z "$(grep -i 'locale' "$APP_ERR")" ] && pass "the locale is accepted" ||
  fail "locale warnings: $(cat "$APP_ERR")"

key_to "$editor" F3
title="Load Mivonel Config File"
if tree=$(reader --pid "$APP_PID" --window "$title" 2>"$WORK/reader.err"); then
  pass "the Load dialog is in the tree"
  echo "$tree" | sed 's/^/  /'
  shot load-german
  names() { grep -E "^[0-9]+\|$1\|" <<<"$tree" | cut -d'|' -f3-; }
  for label in "Suchen in:" "Dateiname:" "Dateien des Typs:"; do
    names label | grep -qxF "$label" && pass "Qt's label: $label" || fail "no label $label"
  done
  for button in "Öffnen" "Abbrechen"; do
    names "push button" | grep -qxF "$button" && pass "Qt's button: $button" || fail "no button $button"
  done
  for english in "Look in:" "File name:" "Files of type:" "Open" "Cancel"; do
    grep -qE "\|$english\$" <<<"$tree" && fail "still English: $english"
  done
  grep -qE "^0\|(dialog|frame)\|$title\$" <<<"$tree" && pass "the program's title stays English" ||
    fail "title not $title"
  grep -qF "Config Files (*.cfg)" <<<"$tree" && pass "the program's filter stays English" ||
    fail "no filter Config Files (*.cfg)"
else
  fail "AT-SPI reader: $(cat "$WORK/reader.err")"
fi
id=$(wait_window "$title" 5) && key_to "$id" Escape

if tree=$(reader --pid "$APP_PID" --window "Mivonel v1.03" 2>"$WORK/reader.err"); then
  buttons=$(grep -E '^[0-9]+\|push button\|' <<<"$tree" | cut -d'|' -f3- | sort | tr '\n' ';')
  [ "$buttons" = "About;Cancel;Load...;OK;Preview;Save...;" ] &&
    pass "the editor's own buttons stay English" || fail "editor buttons: $buttons"
else
  fail "AT-SPI reader, editor: $(cat "$WORK/reader.err")"
fi

expect_exit 0 "Esc ends the editor" key_to "$editor" Escape

finish
