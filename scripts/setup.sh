#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Does nothing when all are present.
set -euo pipefail

packages=(cmake ninja-build g++ git zlib1g-dev libgtest-dev qt6-base-dev clang libclang-rt-14-dev)
# Debian packages: building them, checking them, and the completion's test.
packages+=(dpkg-dev file lintian desktop-file-utils appstream bash-completion)
# The window's print test reads the text of the PDF it printed.
packages+=(poppler-utils)
# JSON reports and baselines, --gitignore, the JSON schema check, the SARIF multitool's libicu.
packages+=(pkg-config libgit2-dev nlohmann-json3-dev python3-jsonschema libicu72)
# The HTML report's test loads the page in a real headless browser.
packages+=(chromium)
# The language server's test drives fmat --lsp from a real editor.
packages+=(neovim)
# The SARIF multitool comes from npm; a machine whose Node.js brings npm along needs nothing more.
command -v npm > /dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
