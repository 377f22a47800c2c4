# Everything a fresh Debian 12 machine needs: `make demo` runs the demonstration, `make test` the tests.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

PACKAGES := build-essential cmake ninja-build pkg-config ccache \
            libgtest-dev libgmock-dev libbenchmark-dev \
            libsdl2-dev libx11-dev libcairo2-dev libfreetype-dev libfontconfig-dev \
            fonts-dejavu-core culmus xvfb xdotool \
            libsqlite3-dev libdb5.3-dev liblmdb-dev postgresql libpq-dev \
            cups cups-client cups-bsd poppler-utils \
            clang libclang-rt-14-dev clang-format python3 \
            desktop-file-utils libxml2-utils libglib2.0-bin \
            zlib1g-dev libboost-dev libssl-dev libsodium-dev openssl chromium

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test format-check layer-check unit-asan fuzz demo bench clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHON_WERROR=ON

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# ctest runs the layer and format checks too (check_layers, check_format).
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE fuzz
	$(MAKE) unit-asan
	$(MAKE) fuzz

format-check: deps
	./tests/format/check_format.sh

layer-check: deps
	python3 tests/layers/check_layers.py

unit-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DZEPHON_WERROR=ON -DZEPHON_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -L unit

# The libFuzzer targets, each run for a few seconds (skipped when clang is missing).
fuzz: deps
	@if command -v clang++ >/dev/null 2>&1; then \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DZEPHON_FUZZ=ON && \
	  cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all && \
	  cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS) -L fuzz; \
	else echo "clang++ not found: fuzz targets skipped"; fi

demo: build
	./examples/demo.sh $(BUILD)

bench: build
	./bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
