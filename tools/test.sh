#!/usr/bin/env bash
# Runs every test layer and fails when any of them fails.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0

echo "== shell logic (ctest)"
(cd "$build" && ctest --output-on-failure) || status=1

echo "== page logic (node --test)"
mapfile -t web_tests < <(find web -name '*.test.js' -not -path '*/vendor/*' | sort)
node --test "${web_tests[@]}" || status=1

echo "== the real program and the page in a browser (node --test)"
mapfile -t e2e_tests < <(find tests -name '*.test.js' | sort)
node --test --test-concurrency=1 "${e2e_tests[@]}" || status=1

exit $status
