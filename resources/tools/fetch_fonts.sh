#!/bin/sh
# Fetches the three Montserrat faces that the user interface embeds, and their licence.
#
# Source: the npm package @expo-google-fonts/montserrat (a repackaging of Google Fonts'
# Montserrat, SIL Open Font License 1.1). The files are committed in resources/fonts/; the
# build never runs this script. It exists to show where the fonts came from and to fetch the
# very same bytes again (the checksums below are verified).
#
#   sh resources/tools/fetch_fonts.sh          # from the repository root
set -eu

PACKAGE="@expo-google-fonts/montserrat@0.4.2"
HERE=$(cd "$(dirname "$0")" && pwd)
FONTS="$HERE/../fonts"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cd "$WORK"
npm pack --silent "$PACKAGE" > /dev/null
tar xzf ./*.tgz

cp package/400Regular/Montserrat_400Regular.ttf   "$WORK/Montserrat-Regular.ttf"
cp package/600SemiBold/Montserrat_600SemiBold.ttf "$WORK/Montserrat-SemiBold.ttf"
cp package/700Bold/Montserrat_700Bold.ttf         "$WORK/Montserrat-Bold.ttf"
cp package/LICENSE_FONT                           "$WORK/OFL.txt"

cat > "$WORK/SHA256SUMS" <<'SUMS'
ef9cf99f0175bef530b88934bd904fcf56f773cec6fd4dfb8ccaf7ce2bbd395e  Montserrat-Regular.ttf
9c4db3814875410e7d64fdc8e69676c3b84968bb15bf3ace8b3944c59fbc56b6  Montserrat-SemiBold.ttf
7fa93d7daa5c2f881a6727229c211782de6b76008fbd6346b3d7664e8fc83f43  Montserrat-Bold.ttf
8b7141c03fa4f8d44e6345d5d4931709290f0f67875e452e95ac1fd3a027802e  OFL.txt
SUMS
sha256sum -c SHA256SUMS

mkdir -p "$FONTS"
cp Montserrat-Regular.ttf Montserrat-SemiBold.ttf Montserrat-Bold.ttf OFL.txt "$FONTS/"
echo "fonts written to $FONTS"
