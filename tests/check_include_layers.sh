#!/usr/bin/env bash
# The plug-in's folders are layers, each including only its own and the ones below it:
#   host <- report <- export <- hooks <- plugin
# (bench/ and the tests may include any). Each folder has its namespace (export/'s is
# `exporting`). Outside comments and literals, a source may name (`N::`, `using namespace N`)
# only its own layer's namespace and those below, and may open (`namespace N`) only its own:
# a forward declaration of an upper layer's type, or a member defined in another layer's
# folder, fails as an include that points up does. Prints every such line and fails on one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
layers=(host report export hooks plugin)
namespaces=(host report exporting hooks plugin)  # the layers' namespaces, in their order

rank() {
    local i
    for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
    echo -1
}

# check_namespaces FOLDER RANK FILE: prints each line of FILE that names an upper layer's
# namespace or opens another layer's; fails when there is one.
read -r -d '' namespace_check <<'PERL' || true
my ($folder, $own, $file, @ns) = @ARGV;
open my $in, "<", $file or die "$file: $!";
my $text = do { local $/; <$in> };
# Comments and literals become blanks, keeping the lines.
$text =~ s{//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'}{ (my $m = $&) =~ s/[^\n]/ /g; $m }gse;
my @lines = split /\n/, $text, -1;
(my $name = $file) =~ s{.*/}{};
my $found = 0;
for my $i (0 .. $#lines) {
    my $line = $lines[$i];
    for my $rank (0 .. $#ns) {
        my $n = $ns[$rank];
        my $why;
        if ($rank > $own && $line =~ /(?<![\w:])(?:::)?\Q$n\E::/) {
            $why = "names ${n}::, the namespace of a layer above $folder/";
        } elsif ($line =~ /\busing\s+namespace\s+(?:::)?\Q$n\E\b/) {
            $why = "uses namespace $n, of a layer above $folder/" if $rank > $own;
        } elsif ($rank != $own && $line =~ /\bnamespace\s+(?:::)?\Q$n\E\b/) {
            $why = "opens namespace $n, of another layer than $folder/";
        }
        next unless $why;
        print "$folder/$name:", $i + 1, ": $why\n";
        $found = 1;
    }
}
exit $found;
PERL

status=0
for folder in "${layers[@]}"; do
    own=$(rank "$folder")
    for file in "$root/$folder"/*; do
        [ -f "$file" ] || continue
        while IFS= read -r line; do
            number=${line%%:*}
            target=$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*)[">].*/\1/' <<<"$line")
            # <...> names a system header, unless it starts with a folder of this project.
            if [[ $line =~ include[[:space:]]*\< ]] && { [[ $target != */* ]] || [ ! -d "$root/${target%%/*}" ]; }; then
                continue
            fi
            case $target in
                */*) to=$(rank "${target%%/*}") ;;
                *) to=$own ;;  # beside the file
            esac
            if [ "$to" -lt 0 ]; then
                echo "$folder/${file##*/}:$number: includes \"$target\", outside the plug-in's layers"
                status=1
            elif [ "$to" -gt "$own" ]; then
                echo "$folder/${file##*/}:$number: includes \"$target\", a layer above $folder/"
                status=1
            fi
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
        case $file in
            *.h|*.cpp|*.inc) perl -e "$namespace_check" "$folder" "$own" "$file" "${namespaces[@]}" || status=1 ;;
        esac
    done
done
# The trace build's record (host/trace.h) is reached through the host boundary only: the entry
# guard, the host functions' wrappers and their definitions; no other source of the plug-in
# names it, so the shipped build compiles none of it.
while IFS= read -r hit; do
    case ${hit%%:*} in
        "$root/host/entry_guard.h" | "$root/host/host.h" | "$root/host/trace.cpp") ;;
        *) echo "${hit#"$root"/}: includes the trace's header outside the host boundary"; status=1 ;;
    esac
done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(host/)?trace\.h"' \
             "${layers[@]/#/$root/}" -r --include='*.h' --include='*.cpp' --include='*.inc' || true)
[ "$status" -eq 0 ] && echo "includes and namespaces point down: ${layers[*]} (${namespaces[*]})"
exit "$status"
