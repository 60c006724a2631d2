# make run   installs what is missing, builds, and starts the tray monitor (--headless without a display) against the local mirror in build/run
# make test  installs what is missing, builds, and runs every test (and each fuzz program briefly when clang is there)
# make fuzz  builds the fuzz programs of fuzz/ with clang in build-fuzz (run them with scripts/run-fuzz.sh)
# make package  installs what is missing and builds the Debian package in build-package
BUILD ?= build
PACKAGE_BUILD ?= build-package
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench sanitize fuzz package clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
FUZZ_RUNS ?= 20000

test: build
	@bash scripts/run-tests.sh $(BUILD) $(JOBS)
	@if command -v clang++ >/dev/null; then $(MAKE) --no-print-directory fuzz && bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_RUNS); \
	 else echo "clang++ is not installed: fuzz programs skipped"; fi

run: build
	@bash scripts/run-main.sh $(BUILD)

bench: build
	@bash bench/run-all.sh $(BUILD)

package: deps
	@bash scripts/make-package.sh $(PACKAGE_BUILD) $(JOBS)

sanitize:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DSTIMMWAAGE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DSTIMMWAAGE_FUZZ=ON \
	  -DSTIMMWAAGE_BUILD_TESTS=OFF -DSTIMMWAAGE_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

clean:
	@rm -rf $(BUILD) build-asan $(FUZZ_BUILD) $(PACKAGE_BUILD)
