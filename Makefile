# Quick start: `make run` builds and starts Quarvel; `make test` builds and runs every test.
# `make package` builds the Debian package. All install missing Debian packages first
# (scripts/install-deps).

PRESET ?= default
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

# CI=true turns warnings into errors.
ifeq ($(CI),true)
export QUARVEL_WERROR := ON
endif

.PHONY: all deps configure build run test bench package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-quarvel $(BUILD) $(ARGS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@bench/run-hook-bench $(BUILD)

# The Debian package, built in its own tree with the /usr prefix: build/package/quarvel_*.deb
package: deps
	@cmake --preset package >/dev/null
	@cmake --build build/package -j $(JOBS)
	@cd build/package && cpack -G DEB

clean:
	rm -rf build
