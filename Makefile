# The two commands of the project. Both install what is missing first.
BUILD ?= build

.PHONY: run run-second test build deps clean

run: build
	scripts/run-local

# A second device beside `make run`, with its own folders, on the same server.
run-second: build
	scripts/run-second-device

test: build
	scripts/run-tests $(BUILD)

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD)

deps:
	scripts/install-deps

clean:
	rm -rf $(BUILD)
