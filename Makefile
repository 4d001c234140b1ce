MAKEFLAGS += --no-print-directory
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
BENCH_FILTER ?= .

CHECK_DIR ?= build-check
SANITIZERS := $(CURDIR)/scripts/sanitizers

FUZZ_DIR ?= build-fuzz
FUZZ_CXX ?= clang++-19
FUZZ_SECONDS ?= 60
FUZZ_FLAGS ?=
FUZZERS ?= $(basename $(notdir $(wildcard tests/fuzz/Fuzz*.cpp)))

.PHONY: setup configure build run test bench check fuzz format clean

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIRVO_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) -- --no-print-directory

run: build
	@BUILD_DIR=$(BUILD_DIR) scripts/run

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benches -- --no-print-directory
	@for b in $(BUILD_DIR)/bench/*; do \
		[ -f "$$b" ] && [ -x "$$b" ] || continue; \
		echo "== $$(basename $$b)"; \
		"$$b" --benchmark_filter='$(BENCH_FILTER)' || exit 1; \
	done

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, in a build
# folder of its own. Only leaks that fontconfig and dbus keep by design are
# suppressed.
check: setup
	@cmake -S . -B $(CHECK_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
		-DIRVO_WERROR=ON -DIRVO_SANITIZE=address,undefined -DIRVO_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(CHECK_DIR) -j $(JOBS) -- --no-print-directory
	@cd $(CHECK_DIR) && \
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
		LSAN_OPTIONS=suppressions=$(SANITIZERS)/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

# Every fuzz harness under libFuzzer for FUZZ_SECONDS each (FUZZERS=FuzzX for
# some), built with clang in a folder of its own. Each grows a copy of its seed
# corpus in $(FUZZ_DIR)/fuzz/<harness>/corpus; a finding is written to
# $(FUZZ_DIR)/fuzz/<harness>/findings/, never into the source tree.
fuzz:
	@scripts/setup fuzz
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DIRVO_FUZZ=ON -DIRVO_WERROR=OFF -DIRVO_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZERS) -- --no-print-directory
	@failed=""; symbolizer=$$(command -v llvm-symbolizer-19 || command -v llvm-symbolizer || command -v addr2line); \
	for h in $(FUZZERS); do \
		dir=$(FUZZ_DIR)/fuzz/$$h; mkdir -p $$dir/corpus $$dir/findings; \
		cp -n tests/fuzz/corpus/$$h/* $$dir/corpus/ 2>/dev/null; \
		echo "== $$h ($(FUZZ_SECONDS) s)"; \
		( cd $$dir && SDL_VIDEODRIVER=dummy \
			ASAN_SYMBOLIZER_PATH=$$symbolizer UBSAN_SYMBOLIZER_PATH=$$symbolizer \
			ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
			LSAN_OPTIONS=suppressions=$(SANITIZERS)/lsan.supp:print_suppressions=0 \
			UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
			$(abspath $(FUZZ_DIR))/tests/fuzz/$$h -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
			-artifact_prefix=findings/ -print_final_stats=1 $(FUZZ_FLAGS) corpus >fuzz.log 2>&1 ); \
		status=$$?; tail -n 12 $$dir/fuzz.log; \
		[ $$status -eq 0 ] || { failed="$$failed $$h"; echo "$$h: finding in $$dir/findings (log: $$dir/fuzz.log)"; }; \
	done; \
	[ -z "$$failed" ] || { echo "fuzz: findings in$$failed"; exit 1; }

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' -o -name '*.inc' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR) $(CHECK_DIR)
