# Quorvane: a Windows program, built here with MinGW-w64 and tested under Wine.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all build deps configure test run bench clean clean-prefix

all: build

deps:
	@scripts/deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	JOBS=$(JOBS) scripts/test.sh $(BUILD)

run: build
	scripts/run.sh $(BUILD)

bench: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target bench
	scripts/with-wine.sh $(BUILD) scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)

clean-prefix:
	rm -rf $(BUILD)/wineprefix $(BUILD)/winehome
