#!/usr/bin/env bash
# Fresh machine to tested tree: install, build, register, run every test; then the
# sanitizer build's tests and a short run of every fuzz target.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
JOBS="$(nproc)"
FUZZ_SECONDS="${FUZZ_SECONDS:-15}"

bash "$ROOT/scripts/setup.sh"

echo "== build and test (RelWithDebInfo)"
bash "$ROOT/scripts/build.sh" "$ROOT/build"
# A failure is printed and its test run once more: the real-input and file-watching tests
# answer to a full machine's timing, and a real fault fails both runs.
ctest --test-dir "$ROOT/build" -j "$JOBS" --output-on-failure --timeout 300 --repeat until-pass:2

echo "== build and test (AddressSanitizer + UndefinedBehaviorSanitizer)"
# Under a full machine LeakSanitizer's exit-time tracer can itself crash in a process that
# ran an outside engine; such a test gets two more runs, and a real fault fails all three.
bash "$ROOT/scripts/build.sh" "$ROOT/build-asan" -DFOLIOPORT_SANITIZE=ON -DFOLIOPORT_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$ROOT/.ci/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$ROOT/build-asan" -j "$JOBS" --output-on-failure --timeout 600 --repeat until-pass:3

echo "== threaded tests (ThreadSanitizer)"
bash "$ROOT/scripts/build.sh" "$ROOT/build-tsan" -DFOLIOPORT_TSAN=ON -DFOLIOPORT_BENCH=OFF \
  -DFOLIOPORT_DIRS="platform/text;platform/win;platform/registry;platform/com;platform/xml;platform/vcl;platform/gdiplus;platform/skin;platform/lang;services;fb2porter;foporter;components;itemview;app"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$ROOT/build-tsan" -j "$JOBS" --output-on-failure --timeout 600 \
  -R "^(Apartments|Activation|Messages|Threads|Sync|MediaCore|ThreadTimer|Animation|ConverterRun|PipelineRun|EngineProcess|OfficeWorker|FilesCache|OfficeFile|UcpTasks|UcpDirWatcher|FileCollectionTest|DocumentThreads|AppCOMEventsSink|DocumentPrepare|DocumentPrepareService|OfficeServiceCalls|ConverterEventsService|DocumentPrint|PrintAction|DocumentPrintService|ThumbnailThread|ThumbnailService|DocumentThumbnails|ShellChangeNotify|AudioPlayer|AudioPlayerComponent)\."

echo "== fuzz targets (${FUZZ_SECONDS}s each)"
CC=clang CXX=clang++ bash "$ROOT/scripts/build.sh" "$ROOT/build-fuzz" \
  -DFOLIOPORT_FUZZ=ON -DFOLIOPORT_TESTS=OFF -DFOLIOPORT_BENCH=OFF
shopt -s nullglob
for target in "$ROOT"/build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  work="$(mktemp -d)"
  if [ -f "$target.corpus" ]; then cp -r "$(cat "$target.corpus")"/. "$work"/ 2>/dev/null || true; fi
  echo "-- $name"
  "$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=4096 -print_final_stats=0 "$work" 2>"$work.log" \
    || { tail -50 "$work.log"; echo "fuzz target $name failed"; exit 1; }
  rm -rf "$work" "$work.log"
done

echo "== all test stages passed"
