# Kit85: `make run` serves the kit, `make test` builds and runs every test.
# Both install what the build needs first (scripts/setup.sh).

BUILD      ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD  ?= build-web
JOBS       ?= $(shell nproc)
export NODE_PATH := /usr/share/nodejs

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

run: native
	./$(BUILD)/kit85 script

script: native
	./$(BUILD)/kit85 script

test-native: native
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-native test-asan

bench: native
	./$(BUILD)/bench/store_bench
	./$(BUILD)/bench/cpu_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)
