#!/bin/sh
# Runs every fuzz target of build directory $1 for $2 seconds, each from a
# working copy of its committed starting corpus. Fails on the first finding.
set -e
build=$(cd "$1" && pwd)  # absolute: targets that work on drives change the current directory
seconds=$2
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  cp -n tests/fuzz/"$name"/* "$corpus"/ 2>/dev/null || true
  # A target's .options file holds extra libFuzzer flags, its .env file
  # sanitizer settings.
  options=""
  [ -f tests/fuzz/"$name".options ] && options=$(cat tests/fuzz/"$name".options)
  settings=""
  [ -f tests/fuzz/"$name".env ] && settings=$(cat tests/fuzz/"$name".env)
  echo "== $name for ${seconds}s"
  env $settings "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/" $options "$corpus" 2>"$build/$name.log" || {
    tail -50 "$build/$name.log"; exit 1; }
  grep -E "stat::number_of_executed_units|Done" "$build/$name.log" | tail -2
done
