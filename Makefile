# Ferrowyn: `make run` builds and starts the program, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: all deps build run test test-asan bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The program finds its resource files in the folder it is started from.
run: build
	cd resources && ../$(BUILD)/src/ferrowyn

test: build
	scripts/with-display ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

bench: build
	scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD)
