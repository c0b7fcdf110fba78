#!/usr/bin/env bash
# The plug-in's folders are layers, each including only its own and the ones below it:
#   host <- report <- export <- hooks <- plugin
# (bench/ and the tests may include any). Prints every include that points up and fails on one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
layers=(host report export hooks plugin)

rank() {
    local i
    for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
    echo -1
}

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
    done
done
[ "$status" -eq 0 ] && echo "includes point down: ${layers[*]}"
exit "$status"
