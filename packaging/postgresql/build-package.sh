#!/usr/bin/env bash
# Builds the Debian package of the PostgreSQL extension, postgresql-MAJOR-checkdigit, for the
# server whose pg_config is on the PATH (or PG_CONFIG), into the folder $1:
#   packaging/postgresql/build-package.sh build/postgresql
# PGXS installs the extension into a staging tree, as a packager's `make install DESTDIR=` does;
# this adds what Debian's policy asks for (a stripped module, the copyright and changelog, the
# control file with the dependencies the module has) and packs the tree with dpkg-deb.
set -euo pipefail
out=$(realpath -m "$1")
repo=$(realpath "$(dirname "$0")/../..")
pg_config=${PG_CONFIG:-pg_config}

version=$("$repo/packaging/version.sh")
pg_major=$("$pg_config" --version | sed -n 's/^PostgreSQL \([0-9]*\).*/\1/p')
package=postgresql-$pg_major-checkdigit
stage=$out/$package
rm -rf "$stage"
mkdir -p "$stage/DEBIAN"

make -s -C "$repo/postgresql" PG_CONFIG="$pg_config" clean
make -s -C "$repo/postgresql" PG_CONFIG="$pg_config"
make -s -C "$repo/postgresql" PG_CONFIG="$pg_config" install DESTDIR="$stage"
module=$stage$("$pg_config" --pkglibdir)/checkdigit.so
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$module"

# checkdigit-sql(7), which the package checkdigit holds too: here in section 7pg, so that the two
# packages hold different files and either brings the page.
man7=$stage/usr/share/man/man7
install -d "$man7"
sed -e "s/@PROJECT_VERSION@/$version/" -e '1s/^\(\.TH [^ ]* \)7 /\17pg /' \
    "$repo/man/checkdigit-sql.7" | gzip -9n >"$man7/checkdigit-sql.7pg.gz"
chmod 644 "$man7/checkdigit-sql.7pg.gz"

doc=$stage/usr/share/doc/$package
install -d "$doc"
install -m 644 "$repo/packaging/debian/copyright" "$doc/copyright"
gzip -9n <"$repo/packaging/debian/changelog" >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"

# The libraries the module needs, as dpkg-shlibdeps names them; it reads the package's name from a
# debian/control, which a package built without Debian's source tooling does not have.
shlibdeps=$(mktemp -d)
trap 'rm -rf "$shlibdeps"' EXIT
mkdir "$shlibdeps/debian"
printf 'Source: checkdigit\n\nPackage: %s\nArchitecture: any\n' "$package" \
    >"$shlibdeps/debian/control"
libraries=$(cd "$shlibdeps" && dpkg-shlibdeps -O "$module" | sed -n 's/^shlibs:Depends=//p')

sed -e "s/@PG_MAJOR@/$pg_major/g" -e "s/@VERSION@/$version/" \
    -e "s/@ARCHITECTURE@/$(dpkg --print-architecture)/" \
    -e "s/@INSTALLED_SIZE@/$(du -sk --exclude=DEBIAN "$stage" | cut -f1)/" \
    -e "s/@DEPENDS@/postgresql-$pg_major, $libraries/" \
    "$repo/packaging/postgresql/control.in" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k2 >DEBIAN/md5sums)

dpkg-deb --root-owner-group -Zxz --build "$stage" "$out" >/dev/null
echo "$out/${package}_${version}_$(dpkg --print-architecture).deb"
