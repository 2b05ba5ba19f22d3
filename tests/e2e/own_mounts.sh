# Sourced first by a script that changes what /etc holds: runs the script again in a private mount
# namespace of its own (as root), or skips it (status 77) where none can be had.
if [ -z "${MIVONEL_E2E_OWN_MOUNTS:-}" ]; then
  if ! unshare -m --propagation private true 2>/dev/null; then
    echo "skipped: no private mount namespace (unshare -m needs root)"
    exit 77
  fi
  MIVONEL_E2E_OWN_MOUNTS=1 exec unshare -m --propagation private bash "$0" "$@"
fi
