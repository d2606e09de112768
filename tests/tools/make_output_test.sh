#!/usr/bin/env bash
# `make build`, `make test` and `make run` show the build's progress and the result, and no
# "Entering directory" lines from the makes that the build runs below the top-level one.
# The top-level Makefile runs in a copy of the tree's top with stand-ins for cmake, ctest
# and the scripts; the stand-in build runs a make of its own, as CMake's build does.
set -euo pipefail
source_dir=${1:?usage: make_output_test.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/top/scripts" "$work/bin" "$work/inner"
cp "$source_dir/Makefile" "$work/top/"
printf '#!/bin/sh\nexit 0\n' > "$work/top/scripts/install-deps"
printf '#!/bin/sh\necho "quarvel started"\n' > "$work/top/scripts/run-quarvel"
printf 'all:\n\t@echo "[100%%] Built target quarvel"\n' > "$work/inner/Makefile"
cat > "$work/bin/cmake" <<STUB
#!/bin/sh
case "\$1" in --build) exec make -C "$work/inner" ;; esac
exit 0
STUB
printf '#!/bin/sh\necho "100%% tests passed, 0 tests failed out of 1"\n' > "$work/bin/ctest"
chmod +x "$work/top/scripts/"* "$work/bin/"*

status=0
for goal in build test run; do
  output=$(cd "$work/top" && PATH="$work/bin:$PATH" make "$goal" 2>&1) || {
    echo "make $goal failed: $output"; status=1; continue; }
  if grep -q "directory" <<<"$output"; then
    echo "make $goal prints the directories its makes enter:"; echo "$output"; status=1
  fi
  grep -q "Built target quarvel" <<<"$output" || { echo "make $goal hides the progress"; status=1; }
done
output=$(cd "$work/top" && PATH="$work/bin:$PATH" make test 2>&1)
grep -q "tests passed" <<<"$output" || { echo "make test hides the result"; status=1; }
exit $status
