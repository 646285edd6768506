# Thin wrapper around CMake; see README.md.
BUILD_DIR ?= build/dev
JOBS ?= $(shell nproc)

.PHONY: all deps test-deps configure build run test check bench format asan fuzz clean

all: build

# What building and running needs; test-deps adds the test peers, tools and npm oracles.
deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

configure: deps
	@cmake --preset dev >/dev/null

build: configure
	@cmake --build --preset dev -j $(JOBS)

run: build
	@$(BUILD_DIR)/bin/Corvane_Wallet

test: test-deps
	@$(MAKE) --no-print-directory build
	@$(MAKE) --no-print-directory check

# Runs the built tests only.
check:
	@cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 600

asan: test-deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@cd build/asan && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/scripts/ubsan.supp ctest --output-on-failure -j $(JOBS) --timeout 900

# Builds the benchmark programs and what they need (not the tests), then runs every one to its end.
bench: test-deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS) --target bench/all
	@scripts/run-benches build/bench

fuzz: test-deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
