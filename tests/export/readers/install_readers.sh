#!/usr/bin/env bash
# Installs the npm BMFont readers from the committed lock file into PREFIX
# (the build folder, never the sources). A registry that cannot be reached
# (no network, a certificate this machine does not trust) is not a fault of
# ours: the marker PREFIX/unreachable then tells the reader test to skip.
# Any other npm failure fails.
#   install_readers.sh SOURCE_DIR PREFIX
set -uo pipefail
src=$1 prefix=$2
mkdir -p "$prefix" && rm -f "$prefix/unreachable"
cp "$src/package.json" "$src/package-lock.json" "$prefix/" || exit 1
cd "$prefix" || exit 1
# puppeteer-core drives Debian's Chromium and downloads no browser; say so
# to any package of the lock file that would.
export PUPPETEER_SKIP_DOWNLOAD=1
if npm ci --no-audit --no-fund --prefer-offline --loglevel=error >npm.log 2>&1; then
  exit 0
fi
cat npm.log
if grep -qE 'code (ENOTFOUND|ECONNREFUSED|ECONNRESET|ETIMEDOUT|EAI_AGAIN|ENETUNREACH|SELF_SIGNED_CERT_IN_CHAIN|UNABLE_TO_GET_ISSUER_CERT_LOCALLY|UNABLE_TO_VERIFY_LEAF_SIGNATURE|CERT_[A-Z_]+)' npm.log; then
  echo "the npm registry cannot be reached from here: the reader test will skip"
  touch unreachable
  exit 0
fi
exit 1
