# Key Rush: the front door. `make run` plays, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
DEPS := bash scripts/install-deps.sh
BIN := build/debug/bin/keyrush
RUN_ARGS ?=

.PHONY: all deps build run test bench fuzz test-asan clean

all: build

deps:
	@$(DEPS)

build: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

# A window where there is a display; otherwise a short headless demo that reports what it did.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BIN) $(RUN_ARGS); \
	else \
	  echo "No display found: running a headless demo (add a display for the window)."; \
	  $(BIN) --headless --demo --screenshot build/demo.png $(RUN_ARGS); \
	fi

test: build
	@ctest --preset debug -j $(JOBS)

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/*; do [ -x "$$b" ] && "$$b" --benchmark_counters_tabular=true; done

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@for f in build/fuzz/fuzz/*; do [ -x "$$f" ] && "$$f" -max_total_time=$${FUZZ_SECONDS:-20} -print_final_stats=1 || exit 1; done

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j $(JOBS)

clean:
	rm -rf build
