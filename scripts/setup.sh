#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (through apt: root or sudo);
# quick when all is there. With --tests also what the tests need: Node.js,
# npm and the whole-program test's npm packages.
set -euo pipefail

tests=0
[ "${1:-}" = "--tests" ] && tests=1

# llvm-14: its llvm-symbolizer names the frames of the sanitizers' reports,
# and the leak check's suppressions match by those names; without it every
# library's one-time block is reported as a leak.
packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev llvm-14
  nlohmann-json3-dev libicu-dev libsigc++-3.0-dev libglib2.0-dev libglib2.0-bin libplist-dev
  libgtkmm-4.0-dev libwebkitgtk-6.0-dev libsoup-3.0-dev librsvg2-dev libx11-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool dbus dbus-x11 at-spi2-core
  fonts-noto-color-emoji shared-mime-info desktop-file-utils
  webext-ublock-origin-firefox
)
# locales: the charmaps and sources that the tests' localedef builds from;
# python3: the structure test, which reads the includes; xfwm4 and
# xfce4-panel: a real panel whose strut the placement reads, and the GUI
# cases' desktop with its tray; python3-pyatspi, gir1.2-atspi-2.0, x11-utils
# and imagemagick: the GUI cases' AT-SPI client, window geometry and
# screenshots; lld: ./test's linker; orca: the screen reader the GUI suite
# listens through; libc6-dbg: the dynamic loader's own function names, by
# which the leak check tells the blocks libraries make as they load
# (`_dl_init` in tests/sanitizers/lsan.supp): without them GLib's one-time
# block is reported as a leak in the sanitizers' app step.
[ "$tests" -eq 1 ] && packages+=(nodejs locales python3 xfwm4 xfce4-panel python3-pyatspi gir1.2-atspi-2.0
                                 x11-utils imagemagick lld orca libc6-dbg)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

# Some machines carry a Node.js build that brings its own npm.
if [ "$tests" -eq 1 ] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "$tests" -eq 1 ] || exit 0

# The MCP client of the whole-program test, pinned by tests/e2e/package-lock.json.
e2e="$(dirname "$0")/../tests/e2e"
if [ ! -d "$e2e/node_modules" ]; then
  echo "setup: installing the e2e test's npm packages"
  (cd "$e2e" && npm ci --no-audit --no-fund >/dev/null)
fi
