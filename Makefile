# SPDX-License-Identifier: GPL-3.0-or-later
# The commands of the project. Each installs what is missing first.
BUILD ?= build

.PHONY: run run-second test build package deps clean test-sanitize fuzz lint format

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

# The unit and integration tiers built with AddressSanitizer and
# UndefinedBehaviorSanitizer in their own folder (not part of .ci/run: it
# takes far longer than the normal run; see docs/security.md).
test-sanitize: deps
	cmake -S . -B build-sanitize -G Ninja -DVX_SANITIZE=ON
	cmake --build build-sanitize --target tests_unit tests_integration
	scripts/run-tests build-sanitize integration

# Every fuzz target for 10 minutes (scripts/fuzz SECONDS TARGET... for fewer).
fuzz: deps
	scripts/fuzz 600

# The layout (clang-format) and clang-tidy's checks; `make format` fixes the layout.
lint: build
	scripts/lint $(BUILD)

format: deps
	scripts/lint --fix

clean:
	rm -rf $(BUILD)
