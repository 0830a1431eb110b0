# The two commands of the project. Both install what is missing first.
BUILD ?= build

.PHONY: run test build deps clean

run: build
	scripts/run-local

test: build
	scripts/run-tests $(BUILD)

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD)

deps:
	scripts/install-deps

clean:
	rm -rf $(BUILD)
