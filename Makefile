# The commands of the project. Each installs what is missing first.
BUILD ?= build

.PHONY: run test build package deps clean

run: build
	scripts/run-local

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
