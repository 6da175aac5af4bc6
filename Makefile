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

# Every test, then the unit and GUI tests again in an AddressSanitizer and
# UndefinedBehaviorSanitizer build.
test: build
	scripts/with-display ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	$(MAKE) --no-print-directory test-asan

ASAN_BUILD ?= build-asan

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DFERROWYN_SANITIZE=ON

# The leak check finds the thread-local blocks of libraries loaded at run time through the heap
# (intercept_tls_get_addr=0): its own record of them goes stale when such a library is unloaded
# during the run, and its tracer then crashes at the final check instead of reporting.
test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	scripts/with-display ctest --test-dir $(ASAN_BUILD) -j $(JOBS) -L 'unit|gui' --output-on-failure

bench: build
	scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
