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

# Every test on the normal build, then again on the sanitizer builds (with
# the fuzz targets' bounded runs on the address and undefined behaviour one).
test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	$(MAKE) --no-print-directory sanitize

SAN_BUILD  ?= build-asan
TSAN_BUILD ?= build-tsan
CLANG_ARGS := -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo

sanitize:
	@tools/install-deps clang
	cmake -S . -B $(SAN_BUILD) -G "$(GENERATOR)" $(CLANG_ARGS) \
	  -DLORAMENU_SANITIZE=address,undefined -DLORAMENU_FUZZ=ON >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) -j $(JOBS) --output-on-failure
	cmake -S . -B $(TSAN_BUILD) -G "$(GENERATOR)" $(CLANG_ARGS) -DLORAMENU_SANITIZE=thread >/dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	ctest --test-dir $(TSAN_BUILD) -j $(JOBS) --output-on-failure

FUZZ_SECONDS ?= 300
fuzz:
	@tools/install-deps clang
	cmake -S . -B $(SAN_BUILD) -G "$(GENERATOR)" $(CLANG_ARGS) \
	  -DLORAMENU_SANITIZE=address,undefined -DLORAMENU_FUZZ=ON -DLORAMENU_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) -L fuzz --output-on-failure -V | grep -E "stat::|Done|crash|ERROR|Passed|Failed"
	cmake -S . -B $(SAN_BUILD) -DLORAMENU_FUZZ_SECONDS=20 >/dev/null

unit: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure -L unit

e2e: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure -L e2e

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) build-*

# The micro-benchmarks, then the table of LORAMENU side by side with dialog,
# whiptail and less (installed first where missing).
bench: | $(BUILD)/build.ninja
	@tools/install-deps dialog whiptail less
	cmake -S . -B $(BUILD) -DLORAMENU_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target loramenu_bench loramenu_side_by_side loramenu
	$(BUILD)/bench/loramenu_bench --benchmark_counters_tabular=true
	$(BUILD)/bench/loramenu_side_by_side
