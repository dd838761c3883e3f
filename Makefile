# The front door: `make run` starts LORAMENU on the bundled collection,
# `make test` builds everything and runs every test. Each target first
# installs what it needs and is missing (tools/install-deps, on Debian), then
# configures its build directory from CMakePresets.json (tools/configure).

BUILD        ?= build
SAN_BUILD    ?= build-asan
RELEASE_BUILD ?= build-release
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS   ?=
FUZZ_SECONDS ?= 300
# make install PREFIX=/some/where; without it, the prefix the build was
# configured with (/usr/local unless CMAKE_ARGS said otherwise).
PREFIX       ?=

.PHONY: all build run test tested unit e2e sanitize release release-build fuzz bench install package lint format deps clean

all: build

# The program alone: the compiler, CMake and (where it can be had) ninja.
build:
	@tools/install-deps build
	@tools/configure default $(BUILD) -DLORAMENU_TESTS?=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd examples/collection && $(abspath $(BUILD))/loramenu

# The normal build with its tests.
tested:
	@tools/install-deps test
	@tools/configure default $(BUILD) -DLORAMENU_TESTS=ON $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

# Every test on the normal build, then again on the sanitizer build (with
# the fuzz targets' bounded runs) and on the release build the package is
# made from.
test: tested
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	@$(MAKE) --no-print-directory sanitize
	@$(MAKE) --no-print-directory release

unit: tested
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure -L unit

e2e: tested
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure -L e2e

sanitize:
	@tools/install-deps sanitize
	@tools/configure asan $(SAN_BUILD) -DLORAMENU_TESTS=ON $(CMAKE_ARGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) -j $(JOBS) --output-on-failure

# The hardened build that is installed and packaged, with its tests: the
# end-to-end ones on the installed, stripped program, and the package
# installed into a scratch root.
release:
	@tools/install-deps test
	@tools/configure release $(RELEASE_BUILD) -DLORAMENU_TESTS=ON $(CMAKE_ARGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	ctest --test-dir $(RELEASE_BUILD) -j $(JOBS) --output-on-failure

# The release build, as install and package take it: the tests only where
# they were configured before.
release-build:
	@tools/install-deps build
	@tools/configure release $(RELEASE_BUILD) -DLORAMENU_TESTS?=OFF $(CMAKE_ARGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# A longer run of every fuzz target, side by side; what they find stays in
# $(SAN_BUILD)/fuzz/work for the next run.
fuzz:
	@tools/install-deps fuzz
	@tools/configure asan $(SAN_BUILD) -DLORAMENU_TESTS?=OFF $(CMAKE_ARGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	LORAMENU_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir $(SAN_BUILD) -L fuzz -j $(JOBS) -V \
	  --timeout $$(($(FUZZ_SECONDS) + 300))

# The micro-benchmarks, then the table of LORAMENU side by side with dialog,
# whiptail and less (installed first where missing).
bench:
	@tools/install-deps bench
	@tools/configure default $(BUILD) -DLORAMENU_TESTS=ON -DLORAMENU_BENCH=ON $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS) --target loramenu_bench loramenu_side_by_side loramenu
	$(BUILD)/bench/loramenu_bench --benchmark_counters_tabular=true \
	  --benchmark_out=$(BUILD)/bench/micro.json --benchmark_out_format=json
	$(BUILD)/bench/loramenu_side_by_side --micro $(BUILD)/bench/micro.json

# DESTDIR, as usual, puts the tree under a staging directory.
install: release-build
	cmake --install $(RELEASE_BUILD) --strip $(if $(PREFIX),--prefix "$(PREFIX)")

package: release-build
	@tools/install-deps package
	cd $(RELEASE_BUILD) && cpack

# The manual page through both formatters' warnings.
lint: build
	@tools/install-deps lint
	tests/scripts/man_page_test.sh $(BUILD)/doc/loramenu.1

format:
	@tools/install-deps format
	find src tests fuzz bench -name '*.[ch]pp' -exec clang-format -i {} +

deps:
	@tools/install-deps build test bench sanitize package lint format

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(RELEASE_BUILD) build-*
