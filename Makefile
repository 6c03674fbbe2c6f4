# Key Rush: the front door. `make run` plays, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
DEPS := bash scripts/install-deps.sh
BIN := build/debug/bin/keyrush
RUN_ARGS ?=

.PHONY: all deps build run test bench fuzz test-asan package clean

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

# Tests see only loopback: one that tries to leave the machine fails.
test: build
	@bash scripts/loopback-only.sh ctest --preset debug -j $(JOBS)

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b" --benchmark_counters_tabular=true || exit 1; fi; \
	done
	@JOBS=$(JOBS) bash bench/compare-baseline

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@mkdir -p build/fuzz/corpus
	@bash fuzz/seed-corpora build/fuzz/seeds
	@for f in build/fuzz/fuzz/*; do \
	  if [ -f "$$f" ] && [ -x "$$f" ]; then \
	    name=$$(basename "$$f"); mkdir -p "build/fuzz/corpus/$$name"; \
	    echo "== $$name"; "$$f" -max_total_time=$${FUZZ_SECONDS:-20} -print_final_stats=1 -artifact_prefix=build/fuzz/ \
	      "build/fuzz/corpus/$$name" "build/fuzz/seeds/$$name" || exit 1; \
	  fi; \
	done

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 bash scripts/loopback-only.sh ctest --preset asan -j $(JOBS)

# A Debian package of a Release build (build/package/keyrush_<version>_<arch>.deb); as root it is
# then installed, played from the PATH and removed again (packaging/check-deb.sh).
package: deps
	@cmake --preset package >/dev/null
	@cmake --build --preset package -j $(JOBS)
	@rm -f build/package/keyrush_*.deb
	@cd build/package && cpack -G DEB
	@bash packaging/check-deb.sh build/package/keyrush_*.deb

clean:
	rm -rf build
