# Kit85: `make run` serves the kit, `make test` builds and runs every test.
# Both install what the build needs first (scripts/setup.sh).

BUILD      ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD  ?= build-web
JOBS       ?= $(shell nproc)
export NODE_PATH := /usr/share/nodejs
# Node.js: the project's own Node.js 20 in .tools/node where scripts/setup.sh
# had to install it (the system's is older), else the system's. The page's
# build tools, the browser tests and the benchmarks run on the node that this
# PATH finds.
export PATH := $(CURDIR)/.tools/node/bin:$(PATH)

.PHONY: all setup native asan web run script test test-native test-asan test-browser bench clean

all: native

setup:
	@bash scripts/setup.sh

native: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIT85_TESTS=ON -DKIT85_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

asan: setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIT85_SANITIZE=ON -DKIT85_TESTS=ON -DKIT85_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The page: the kit built with Emscripten beside the files of web/.
web: setup
	emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIT85_TESTS=OFF -DKIT85_BENCH=OFF \
	  -DKIT85_NODE="$$(command -v node)"
	cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the page on this machine only; Ctrl-C stops.
run: native web
	@echo ""
	@echo "Kit85: open http://127.0.0.1:8085/ in a browser (Ctrl-C stops)"
	@echo ""
	./$(BUILD)/kit85 serve --root $(WEB_BUILD)/web

script: native
	./$(BUILD)/kit85 script

test-native: native
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The browser tests drive Debian's Chromium against `kit85 serve`.
test-browser: native web
	cd tests/browser && npm test

test: test-native test-asan test-browser

bench: native web
	./$(BUILD)/bench/store_bench
	./$(BUILD)/bench/cpu_bench
	./$(BUILD)/bench/debug_bench
	./$(BUILD)/bench/asm_bench
	./$(BUILD)/bench/exact_bench
	./$(BUILD)/bench/lab_bench
	./$(BUILD)/bench/speed_bench
	./$(BUILD)/bench/shadow_bench
	./$(BUILD)/bench/serve_bench
	./$(BUILD)/bench/grade_bench
	node bench/web_frame.mjs
	node bench/web_program.mjs
	node bench/web_transfer.mjs
	node bench/exact_web.mjs
	node bench/web_scope.mjs
	node bench/page_weight.mjs

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)
