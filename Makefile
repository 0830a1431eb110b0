# The commands of the project. Each installs what is missing first.
BUILD ?= build

.PHONY: run run-second test build package deps clean

run: build
	scripts/run-local

# A second device beside `make run`, with its own folders, on the same server.
run-second: build
	scripts/run-second-device

test: build
	scripts/run-tests $(BUILD)

# The Debian packages vexel and vexel-server, in $(BUILD)/packages.
package: build
	cmake --build $(BUILD) --target package

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD)

deps:
	scripts/install-deps

clean:
	rm -rf $(BUILD)
