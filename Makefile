# Thin wrapper over CMake. `make test` is what CI runs.
BUILD_TEST  ?= build/test
BUILD_BENCH ?= build/bench
BUILD_FUZZ  ?= build/fuzz
JOBS        ?= $(shell nproc)

.PHONY: all test demo bench fuzz install clean

all:
	cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug
	cmake --build build/debug -j $(JOBS)

test:
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVOBJ_SANITIZE=ON
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && ctest --output-on-failure -j $(JOBS)

# The guided tour of tavctl (tools/demo/tour.sh) in a temporary root, or in DEMO_ROOT when given
# (kept afterwards).
demo:
	cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug
	cmake --build build/debug -j $(JOBS) --target tavctl
	TAVCTL=build/debug/tools/tavctl/tavctl tools/demo/tour.sh $(DEMO_ROOT)

bench:
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVOBJ_BUILD_TESTS=OFF -DTAVOBJ_BUILD_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVOBJ_BUILD_TESTS=OFF -DTAVOBJ_BUILD_FUZZ=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@for f in $(BUILD_FUZZ)/fuzz/*_fuzz; do echo "== $$f"; $$f -max_total_time=$${FUZZ_SECONDS:-30} -rss_limit_mb=2048 || exit 1; done

install:
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVOBJ_BUILD_TESTS=OFF
	cmake --build build/release -j $(JOBS)
	cmake --install build/release --prefix $${PREFIX:-/usr/local}

clean:
	rm -rf build
