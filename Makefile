# The entry points for people; CMake does the work underneath.
BUILD ?= build
JOBS ?= $(shell nproc)
SECONDS ?= 60

.PHONY: all build test deps run dos bench fuzz test-sanitize clean

all: build

deps:
	@tools/install-deps.sh

# Everything, into build/.
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Builds and runs every test.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DPICSHOW_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS) -LE dosbox

# The show in a window, on the project's own sample picture.
run: build
	mkdir -p $(BUILD)/run
	$(BUILD)/picshow-sample $(BUILD)/run/pics.d
	cd $(BUILD)/run && $(abspath $(BUILD))/picshow

# build/dos/PICSHOW.COM.
dos: build
	cmake --build $(BUILD) --target dos

# The benchmarks.
bench: build
	cmake --build $(BUILD) --target bench

# The PCX loader under libFuzzer for $(SECONDS) seconds.
fuzz: deps
	tools/fuzz.sh $(SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz
