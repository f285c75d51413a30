# The commands of the README. Build trees live under build/.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all build run test sanitize bench bench-count fuzz install uninstall format clean

all: build

build:
	@scripts/ensure-deps build
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPACEKEEPER_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)

run: build
	./build/pacekeeper

test:
	@scripts/ensure-deps test
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

# Unit and end-to-end tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@scripts/ensure-deps test
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DPACEKEEPER_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build/sanitize -j $(JOBS)
	cd build/sanitize && ctest --output-on-failure -j $(JOBS)

# Prints the benchmark's tables alone (the build's output only when it fails): the bytes and the
# times, then the counts; fails when a target does not hold or a count is above its ceiling.
BENCH_TREE = cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DPACEKEEPER_TESTS=OFF -DPACEKEEPER_BENCH=ON $(CMAKE_FLAGS) >/dev/null
bench:
	@scripts/ensure-deps bench
	@$(BENCH_TREE)
	@cmake --build build/bench -j $(JOBS) >build/bench/build.log 2>&1 || { cat build/bench/build.log; exit 1; }
	@./build/bench/bench/pacekeeper_bench_report; timed=$$?; \
	  echo; ./build/bench/bench/pacekeeper_bench_count bench/ceilings.txt && exit $$timed

# The counts alone, as CI runs them: instructions under callgrind and system calls under strace,
# each held to its ceiling in bench/ceilings.txt (a target not yet met fails only make bench).
bench-count:
	@scripts/ensure-deps bench
	@$(BENCH_TREE)
	@cmake --build build/bench -j $(JOBS) --target pacekeeper_bench_count >build/bench/build.log 2>&1 || { cat build/bench/build.log; exit 1; }
	@./build/bench/bench/pacekeeper_bench_count bench/ceilings.txt --ceilings-only

# Each fuzz target for FUZZ_SECONDS on its committed seed corpus.
FUZZ_SECONDS ?= 30
fuzz:
	@scripts/ensure-deps fuzz
	CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DPACEKEEPER_TESTS=OFF -DPACEKEEPER_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build/fuzz -j $(JOBS)
	scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS)

install: build
	cmake --install build --prefix $(PREFIX)

# Removes what `make install` puts under PREFIX (the CI's install check keeps this list whole).
INSTALLED = bin/pacekeeper bin/pklog share/man/man1/pacekeeper.1 share/man/man1/pklog.1 \
	share/bash-completion/completions/pklog
uninstall:
	rm -f $(addprefix $(PREFIX)/,$(INSTALLED))

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build
