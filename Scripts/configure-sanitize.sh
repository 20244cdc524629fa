#!/usr/bin/env bash
# Configures the sanitizer tree: configure-sanitize.sh <dir>
# One tree with clang, AddressSanitizer and UndefinedBehaviorSanitizer serves both the sanitizer
# suite and the libFuzzer targets (ZE_FUZZ), so the engine is compiled once for the two.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
CC=clang CXX=clang++ bash "$top/Scripts/build.sh" "$1" -DZE_SANITIZE=ON -DZE_FUZZ=ON
