# The README's commands. Everything real lives in scripts/ and CMake.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all build configure test run bench bootstrap clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD_DIR) -G Ninja -Wno-dev >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run

bench: build
	@cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)
	@scripts/bench $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
