MAKEFLAGS += --no-print-directory
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
BENCH_FILTER ?= .

CHECK_DIR ?= build-check
SANITIZERS := $(CURDIR)/scripts/sanitizers

.PHONY: setup configure build run test bench check format clean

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

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' -o -name '*.inc' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR) $(CHECK_DIR)
