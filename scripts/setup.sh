#!/usr/bin/env bash
# Installs every Debian package that building and testing the kit needs,
# and the browser tests' npm packages. Safe to run again: it installs only
# what is missing. Runs as root or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libcli11-dev
  emscripten node-acorn
  chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Node.js may come from elsewhere than Debian (with npm inside it): install
# Debian's only when there is none.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser tests drive Debian's Chromium through playwright-core; no
# browser is downloaded.
if [ -f tests/browser/package.json ]; then
  if [ ! -d tests/browser/node_modules/playwright-core ] || [ tests/browser/package-lock.json -nt tests/browser/node_modules/.package-lock.json ]; then
    (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi

# The page's program editor: CodeMirror and esbuild, bundled at build time
# (platform/web/web.cmake).
if [ -f platform/web/editor/package.json ]; then
  if [ ! -d platform/web/editor/node_modules/esbuild ] || [ platform/web/editor/package-lock.json -nt platform/web/editor/node_modules/.package-lock.json ]; then
    (cd platform/web/editor && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
