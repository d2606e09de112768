# Quick start: `make run` builds and starts Quarvel; `make test` builds and runs every test.
# Both install missing Debian packages first (scripts/install-deps).

PRESET ?= default
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

# CI=true turns warnings into errors.
ifeq ($(CI),true)
export QUARVEL_WERROR := ON
endif

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/bin/quarvel ]; then \
	  exec $(BUILD)/bin/quarvel; \
	else \
	  echo "quarvel, the resident program, is not built yet: only the engine (libqvhook.so) exists so far." >&2; \
	  exit 1; \
	fi

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@bench/run-hook-bench $(BUILD)

clean:
	rm -rf build
