#!/usr/bin/env bash
# A time of day written as each locale writes it (its own separator, 12- or 24-hour clock) is read
# by the command line in that locale: the message comes, not a conversion error.
source "$(dirname "$0")/lib.sh"
start_display

command -v localedef >/dev/null || { fail "localedef is missing (Debian package locales)"; finish; }
locales="$WORK/locales"
mkdir -p "$locales"
export LOCPATH=$locales

for locale in C.UTF-8 en_US de_DE fi_FI; do
  name=$locale
  if [ "$locale" != C.UTF-8 ]; then
    name=$locale.UTF-8
    if ! localedef -i "$locale" -f UTF-8 "$locales/$name" 2>/dev/null; then
      fail "$locale: localedef cannot build it"
      continue
    fi
  fi
  # A moment already past today, so the message is due at once.
  time=$(LC_ALL=$name date -d 00:00:01 +%X)
  printf '[Message1]\nText=in %s\nType=2\nDelay=TRUE\nTime=%s\nButtons=OK\n' "$locale" "$time" \
    >"$WORK/$locale.cfg"
  LC_ALL=$name start_app "/c$WORK/$locale.cfg"
  return_ends_message "$locale: Time=$time shows the message, Return ends it" 20
done
finish
