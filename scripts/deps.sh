#!/usr/bin/env bash
# Installs the Debian packages the game needs to build (and, with "test", to
# run its tests). Sourced by ./play and ./test.
set -euo pipefail

quendarilo_packages() {
  if [[ "${1:-}" == web ]]; then
    # The browser build: emscripten compiles the game, python3 serves the
    # page, npm brings nats.ws for its seats of hosted games.
    printf '%s\n' cmake make emscripten python3
    command -v node >/dev/null || echo nodejs
    command -v npm >/dev/null || echo npm
    return
  fi
  # libnats-dev and libssl-dev: play across machines (NATS, and the seats' ed25519 keys).
  local packages=(g++ cmake make pkg-config libncurses-dev libasound2-dev libnats-dev libssl-dev)
  if [[ "${1:-}" == host ]]; then
    # ./play --host: the game's own broker, the page for the browsers and the
    # npm package that lets the page reach the broker.
    packages+=(nats-server emscripten python3)
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
  fi
  if [[ "${1:-}" == test ]]; then
    # file: the package generator reads the binary with it to find its libraries.
    # ncurses-bin: tic, which compiles a terminal description for an end-to-end test.
    packages+=(libgtest-dev libgmock-dev libvterm-dev ncurses-bin libbenchmark-dev clang libclang-rt-dev alsa-utils dpkg-dev file)
    # nats-server: the network tests start their own broker on loopback.
    packages+=(nats-server)
    # The browser page: emscripten builds it, chromium runs its tests (driven
    # from node by the npm packages of tests/browser), unifont is the font its
    # glyph file is checked against. A node from elsewhere (with its own npm)
    # is kept: Debian's npm package would conflict with it.
    packages+=(emscripten chromium unifont)
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
  fi
  printf '%s\n' "${packages[@]}"
}

quendarilo_install_missing() {
  local missing=()
  local package
  while read -r package; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done < <(quendarilo_packages "${1:-}")
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The page's own npm packages (nats.ws, which lets a browser seat reach the
# broker), as web/package-lock.json pins them; installed again only when the
# lock file changes. Without the npm registry the page is built without them
# and a browser seat says so.
quendarilo_web_packages() {
  [[ -f web/package-lock.json ]] || return 0
  cmp -s web/package-lock.json web/node_modules/.installed-lock.json && return 0
  if (cd web && npm ci --no-audit --no-fund --loglevel=error >&2 && cp package-lock.json node_modules/.installed-lock.json); then
    return 0
  fi
  echo "npm could not install web/'s packages (see above): the page cannot reach a hosted game" >&2
}
