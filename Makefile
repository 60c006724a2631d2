# make run   installs what is missing, builds, and starts the tray monitor (--headless without a display) against the local mirror in build/run
# make test  installs what is missing, builds, and runs every test
# make package  installs what is missing and builds the Debian package in build-package
BUILD ?= build
PACKAGE_BUILD ?= build-package
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench sanitize package clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@bash scripts/run-tests.sh $(BUILD) $(JOBS)

run: build
	@bash scripts/run-main.sh $(BUILD)

bench: build
	@bash bench/run-all.sh $(BUILD)

package: deps
	@bash scripts/make-package.sh $(PACKAGE_BUILD) $(JOBS)

sanitize:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DSTIMMWAAGE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

clean:
	@rm -rf $(BUILD) build-asan $(PACKAGE_BUILD)
