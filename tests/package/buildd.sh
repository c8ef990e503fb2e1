#!/usr/bin/env bash
# Builds the checkout as a Debian buildd would, and runs its tests: a plain
# `dh $@ --buildsystem=cmake` (a debian/ folder of its own, made here in the
# copy and never in the checkout) in a minimal bookworm root made with
# debootstrap (cached in $TMPDIR/temporax-buildd-root), with only the
# Build-Depends installed, no emulators, no ../shared beside the copy, as
# an ordinary user and without network. Outside CI the machine tests then
# skip with their reasons; every other test must pass.
#   usage (as root): tests/package/buildd.sh [CHECKOUT]      KEEP=1 keeps the root
# prints the test summary of dh_auto_test, then "buildd: ok|fails".
set -eu
co=$(readlink -f "${1:-.}")
cache=${TMPDIR:-/tmp}/temporax-buildd-root
depends="build-essential,debhelper,cmake,python3,python3-dateutil,tzdata,libgtest-dev,fakeroot"
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
command -v debootstrap >/dev/null || apt-get install -y debootstrap >/dev/null
if [ ! -x "$cache/usr/bin/dh" ]; then
  rm -rf "$cache"
  debootstrap --variant=minbase --include="$depends" bookworm "$cache" "$mirror" >/dev/null \
    || { echo "buildd: no root"; exit 2; }
fi
r=$(mktemp -d)
cp -a "$cache/." "$r/"
chroot "$r" useradd -m -u 1000 builder
src=$r/home/builder/temporax
git clone -q "$co" "$src"
# The copy is the checkout as it stands, uncommitted changes included.
(cd "$co" && git ls-files -z --others --modified --exclude-standard) | (cd "$co" && xargs -0r cp --parents -t "$src")
mkdir -p "$src/debian/source"
echo "3.0 (native)" > "$src/debian/source/format"
version=$(sed -n 's/^project(temporax VERSION \([0-9.]*\).*/\1/p' "$co/CMakeLists.txt")
cat > "$src/debian/changelog" <<EOF
temporax ($version) unstable; urgency=medium

  * A build of the checkout as a buildd makes it.

 -- Build Test <build@example.org>  Wed, 23 Dec 2026 00:00:00 +0000
EOF
cat > "$src/debian/control" <<EOF
Source: temporax
Section: utils
Priority: optional
Maintainer: Build Test <build@example.org>
Build-Depends: debhelper-compat (= 13), cmake, python3, python3-dateutil, tzdata, libgtest-dev
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: temporax
Architecture: any
Depends: \${shlibs:Depends}, \${misc:Depends}
Description: date and time for batch files
 A throwaway packaging of the checkout for the build test.
EOF
printf '#!/usr/bin/make -f\n%%:\n\tdh $@ --buildsystem=cmake\n' > "$src/debian/rules"
chmod +x "$src/debian/rules"
chroot "$r" chown -R builder:builder /home/builder/temporax
mount -t proc proc "$r/proc"; mount --bind /dev "$r/dev"; mount -t tmpfs tmpfs "$r/tmp"
set +e
unshare -n chroot --userspec=1000:1000 "$r" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/builder LANG=C.UTF-8 \
  sh -c 'cd /home/builder/temporax && dpkg-buildpackage -us -uc -b' > "$r/build.log" 2>&1
rc=$?
set -e
grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|^-- (TEMPORAX.COM|perf_callgrind|It does not run)' "$r/build.log" \
  | grep -Ev ' Passed ' || true
[ $rc = 0 ] || tail -n 30 "$r/build.log"
umount "$r/tmp" "$r/dev" "$r/proc"
[ -n "${KEEP:-}" ] && echo "kept $r" || rm -rf "$r"
echo "buildd: $([ $rc = 0 ] && echo ok || echo fails)"
[ $rc = 0 ]
