#!/usr/bin/env bash
# The layers: common/ includes only common/; schedule/ only common/ and schedule/; a
# program folder only common/, schedule/ and its own headers. Fails on any other
# project include.
# Usage: layers.sh SOURCE-DIR
set -u
root=$1
failed=0
check() {  # folder allowed-folder...
    local folder=$1 file line target
    shift
    for file in "$root/$folder"/*.cpp "$root/$folder"/*.h "$root/$folder"/*.h.in; do
        [ -e "$file" ] || continue
        while IFS= read -r line; do
            target=${line#*\"}
            target=${target%%/*}
            case " $* " in
                *" $target "*) ;;
                *) echo "$folder may not include $target/: ${file#"$root"/}: $line"; failed=1 ;;
            esac
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' "$file")
    done
}
check common common
check schedule common schedule
for program in viewer merge kvcheck kvical kvnotify; do
    check "$program" common schedule "$program"
done
exit $failed
