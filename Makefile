# The front door: `make run` starts LORAMENU on the bundled collection,
# `make test` builds everything and runs every test. Both install what is
# missing on Debian first.

BUILD      ?= build
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all build run test unit e2e bench fuzz sanitize deps install clean

all: build

deps:
	@tools/install-deps

$(BUILD)/build.ninja $(BUILD)/Makefile:
	@tools/install-deps
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: | $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd examples/collection && ../../$(BUILD)/loramenu

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

unit: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure -L unit

e2e: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure -L e2e

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) build-*

bench: | $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DLORAMENU_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target loramenu_bench loramenu
	$(BUILD)/bench/loramenu_bench --benchmark_counters_tabular=true
