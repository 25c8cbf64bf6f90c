#!/bin/sh
# Builds the threaded parts (the controller library, the script run-time, the script project library and
# the flat script interface) and their tests with ThreadSanitizer (clang, the first report stops its
# program) in ./build-tsan, and runs those tests there. Arguments go to ctest, e.g.
# `scripts/tsan.sh -R Toolkit` or `--repeat until-fail:3`.
set -e
cd "$(dirname "$0")/.."
programs="vyl_tests machine_tests packet_tests runtime_tests runtime_export_tests runtime_emulator_tests
          scpt_link_tests scpt_project_tests scpt_config_tests scpt_itf_tests"
if [ ! -f build-tsan/build.ninja ]; then # also after a configure that failed half-way
    scripts/clang-configure.sh build-tsan -DKV_TSAN=ON
fi
# shellcheck disable=SC2086
cmake --build build-tsan -j "$(nproc)" --target $programs
labels=$(echo $programs | tr ' ' '|')
cd build-tsan
ctest --output-on-failure -j "$(nproc)" --timeout 300 -L "^($labels)\$" "$@"
