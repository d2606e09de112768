# Quick start: `make run` builds and starts Quarvel; `make test` builds and runs every test.
# `make package` builds the Debian package. All install missing Debian packages first
# (scripts/install-deps).

# The build's own makes run below this one: without this, each of them announces every
# directory it enters and leaves, burying the progress lines.
MAKEFLAGS += --no-print-directory

PRESET ?= default
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

# CI=true turns warnings into errors.
ifeq ($(CI),true)
export QUARVEL_WERROR := ON
endif

.PHONY: all deps configure build run test bench reliability package clean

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

# The reliability suite (tests/reliability): faults, load and bad input, with the figures
# printed and checked; long (the fuzz targets alone run 10 minutes each). Not part of
# `make test`. Options go in RELIABILITY, e.g. RELIABILITY="--trials 200 --fuzz-seconds 60".
reliability: build
	@QUARVEL_DEPS_EXTRA=fuzz scripts/install-deps
	@python3 tests/reliability/run_reliability.py --build $(BUILD) $(RELIABILITY)

# The Debian packages, built by dpkg-buildpackage from debian/ on a copy of the tree:
# build/package/quarvel_<version>_<arch>.deb and quarvel-dev. Installs only what that needs.
package:
	@scripts/install-deps --build
	@scripts/build-deb build/package $(JOBS)

clean:
	rm -rf build
