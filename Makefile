# make run   installs what is missing, builds, and starts the tray monitor (--headless without a display) against the local mirror in build/run
# make test  installs what is missing, builds, and runs every test (and each fuzz program briefly when clang is there)
# make fuzz  builds the fuzz programs of fuzz/ with clang in build-fuzz (run them with scripts/run-fuzz.sh)
# make package  installs what is missing and builds the Debian package in build-package
BUILD ?= build
PACKAGE_BUILD ?= build-package
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# WERROR=ON makes compiler warnings in the project's own code errors; CI turns it on (.ci/run,
# or any make run with CI set in the environment).
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: all deps configure build test run bench sanitize tsan fuzz package clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DSTIMMWAAGE_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# FUZZ=off leaves the fuzz programs out of make test (the sanitizer runs do).
FUZZ ?= on
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
FUZZ_RUNS ?= 20000

test: build
	@bash scripts/run-tests.sh $(BUILD) $(JOBS)
	@if [ "$(FUZZ)" = off ]; then :; elif command -v clang++ >/dev/null; then $(MAKE) --no-print-directory fuzz && bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_RUNS); \
	 else echo "clang++ is not installed: fuzz programs skipped"; fi

run: build
	@bash scripts/run-main.sh $(BUILD)

bench: build
	@bash bench/run-all.sh $(BUILD)

package: deps
	@bash scripts/make-package.sh $(PACKAGE_BUILD) $(JOBS)

sanitize:
	@$(MAKE) test BUILD=build-asan FUZZ=off CMAKE_FLAGS="-DSTIMMWAAGE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# The tests of the threads' meeting places under ThreadSanitizer: the tray shell and its
# preview server, the monitor and publishing (each test program carries a label of its name).
TSAN_TESTS ?= ^(tray_|cache_(catalogue|change_|check_decision|dataset_|monitor_status|page_manifest|publish_))
# The same options for the programs the build itself runs (the icon renderer paints with Qt,
# whose own threads are not instrumented).
TSAN_RUN_OPTIONS = halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 $(TSAN_OPTIONS)

tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DSTIMMWAAGE_WERROR=$(WERROR) -DSTIMMWAAGE_TSAN=ON -DSTIMMWAAGE_BUILD_BENCHMARKS=OFF \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@TSAN_OPTIONS="$(TSAN_RUN_OPTIONS)" cmake --build build-tsan -j $(JOBS)
	@TSAN_OPTIONS="$(TSAN_RUN_OPTIONS)" ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L '$(TSAN_TESTS)'

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DSTIMMWAAGE_FUZZ=ON \
	  -DSTIMMWAAGE_BUILD_TESTS=OFF -DSTIMMWAAGE_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

clean:
	@rm -rf $(BUILD) build-asan build-tsan $(FUZZ_BUILD) $(PACKAGE_BUILD)
