#!/usr/bin/env bash
# Installs what is missing, builds the program (Release, in build-package) and
# makes its Debian package with CPack. The package's path is the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --package

# Every file of the package carries the date of the last commit, so the same
# sources give the same package (CPack and gzip -n take it from here).
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi

# Debian's hardening flags, all of them, as its own packaging tools would use
# them (the binary is stripped in the package, so no debug information is built).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
flags=$(echo "$flags" | sed 's/\(^\| \)-g\( \|$\)/ /')
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DMOKRAN_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build build-package -j"$(nproc)"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB)
debs=(build-package/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "package.sh: expected one .deb in build-package, found: ${debs[*]}" >&2
    exit 1
fi
echo "$(pwd)/${debs[0]}"
