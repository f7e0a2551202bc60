#!/usr/bin/env bash
# Fails when a view under the given folder can show a string as markup: a QtQuick Text or a
# Controls Label (their default format renders "<img src=...>"), an attached ToolTip (its
# text item has that default too), or a text format other than plain. Views use PlainText
# and Tip from Lumvark.Design instead.
set -uo pipefail
dir=${1:?usage: plaintext.sh <qml folder>}
found=$(grep -rnE --include='*.qml' \
    -e '(^|[^A-Za-z0-9_.])(Text|Label)[[:space:]]*\{' \
    -e '(^|[^A-Za-z0-9_])([A-Za-z]+\.)?ToolTip\.(text|visible)' \
    -e 'textFormat:[[:space:]]*Text\.(RichText|StyledText|AutoText|MarkdownText)' \
    "$dir" | grep -v '/PlainText\.qml:' || true)
if [ -n "$found" ]; then
    echo "Texts that may render markup (use PlainText or Tip):"
    echo "$found"
    exit 1
fi
echo "every text in $dir is plain"
