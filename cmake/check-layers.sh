#!/bin/sh
# Checks that the folders of a library include only the folders of the layers below them: each rule names
# a folder and the folders its files may include besides their own.
# Usage: check-layers.sh ROOT FOLDER:ALLOWED,ALLOWED... ...
root="$1"
shift
cd "$root" || exit 1
files=$(mktemp) && includes=$(mktemp) || exit 1
trap 'rm -f "$files" "$includes"' EXIT
find . -type f | sed 's|^\./||' >"$files"
for rule in "$@"; do
    folder="${rule%%:*}"
    [ -d "$folder" ] || { echo "no folder $root/$folder"; exit 1; }
    find "$folder" \( -name '*.cpp' -o -name '*.h' \) -exec grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' {} + |
        sed "s|^|$rule |" >>"$includes"
done
awk '
    # A quoted include is found beside the including file first, then from the root.
    function norm(p,   n, parts, out, i, k) {
        n = split(p, parts, "/"); k = 0
        for (i = 1; i <= n; i++) {
            if (parts[i] == "..") { if (k > 0) k--; }
            else if (parts[i] != "." && parts[i] != "") out[++k] = parts[i]
        }
        p = ""
        for (i = 1; i <= k; i++) p = p (i > 1 ? "/" : "") out[i]
        return p
    }
    FNR == NR { files[$0] = 1; next }
    {
        rule = $1; folder = rule; sub(/:.*/, "", folder); allowed = rule; sub(/^[^:]*:/, "", allowed)
        allowed = "," allowed "," folder ","
        file = $2; sub(/:.*/, "", file)
        if (!match($0, /"[^"]*"/)) next
        inc = substr($0, RSTART + 1, RLENGTH - 2)
        if (inc !~ /\//) next
        dir = file; sub(/\/[^\/]*$/, "", dir)
        path = norm(dir "/" inc)
        if (!(path in files)) path = norm(inc)
        top = path; sub(/\/.*/, "", top)
        if (index(allowed, "," top ",") == 0) {
            print file " includes " inc ": " folder " may not include " top "/"; bad = 1
        }
    }
    END { exit bad }
' "$files" "$includes" && echo "every include runs to an allowed layer ($*)"
