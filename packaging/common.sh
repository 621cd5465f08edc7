# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the packaging scripts: what a build says about itself, and the steps
# that make a package the same bytes wherever and whenever it is made.

packaging_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

die()
{
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# The version, the maker and where the build left each artefact (packaging/CMakeLists.txt).
load_artefacts()
{
    local build="$1"
    local artefacts="$build/packaging/artefacts.env"
    [ -f "$artefacts" ] || die "$artefacts is missing: build $build first (tools/build.sh)"
    # shellcheck source=/dev/null
    . "$artefacts"
}

# What every packaging script starts with: the build's artefacts, the release's
# time, OUTPUT as an absolute path, and a scratch folder ($work) removed at exit.
begin_packaging()
{
    [ $# -eq 2 ] || die "usage: $(basename "$0") BUILD_DIR OUTPUT_DIR"
    build="$1"
    output="$(realpath -m "$2")"
    load_artefacts "$build"
    use_release_epoch
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
}

# Every time stamp in a package is the last commit's, unless the caller chose one.
use_release_epoch()
{
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH="$(git -C "$ORTHOLUME_SOURCE_DIR" log -1 --format=%ct)" \
            || die "SOURCE_DATE_EPOCH is not set and $ORTHOLUME_SOURCE_DIR is no git checkout"
    fi
    export SOURCE_DATE_EPOCH
}

# Modes that do not depend on the umask (programs 0755, everything else 0644)
# and the release's time on every entry.
settle_tree()
{
    local tree="$1"
    find "$tree" -type d -exec chmod 0755 {} +
    find "$tree" -type f -perm /u+x -exec chmod 0755 {} +
    find "$tree" -type f ! -perm /u+x -exec chmod 0644 {} +
    find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# Shared objects are loaded, never run: no execute bit, as Debian ships them.
unset_executable_on_libraries()
{
    find "$1" -type f \( -name '*.so' -o -name '*.dll' -o -name '*.vst3' \) -exec chmod 0644 {} +
}

# Debian's way: no symbols, no compiler comments.
strip_elf()
{
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"
}

# FOLDER inside PARENT as a gzip'd tar whose bytes depend only on the files.
reproducible_tar_gz()
{
    local parent="$1" folder="$2" archive="$3"
    tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        -C "$parent" -cf - "$folder" | gzip -9n >"$archive"
}

# The same as a zip, for Windows: sorted names, UTC times, no Unix extra fields.
reproducible_zip()
{
    local parent="$1" folder="$2" archive="$3"
    rm -f "$archive"
    (cd "$parent" && find "$folder" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -9 -q "$archive" -@)
}

# Our licence, the notices of others' components and their licence texts.
copy_licences()
{
    local tree="$1" source="$packaging_dir/.."
    cp "$source/LICENSE" "$source/NOTICES.md" "$tree/"
    cp -R "$source/licenses" "$tree/"
}
