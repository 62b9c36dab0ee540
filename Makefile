# The two commands a newcomer needs: `make run` builds and starts the launcher, `make test`
# builds everything and runs every test. Both install what the machine lacks first. `make demo`
# opens the real window against the test store on 127.0.0.1, seeded with a world to walk.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup configure build run demo test clean

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quarnell
	@$(BUILD)/quarnell

demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target demo_window
	@node tests/demo/demo.mjs $(BUILD)/demo_window $(BUILD)/demo

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

clean:
	@rm -rf $(BUILD)
