# Tessary: `make run` starts the program, `make test` runs every test layer.
# Both install what is missing first (tools/setup.sh).

BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup build run test test-shell test-web test-e2e bench clean install

all: build

setup:
	@tools/setup.sh

build: setup
	@cmake -S shell -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/tessary $(ARGS)

# A per-user install: the program and its page in a folder of the user's
# own, which updates replace as a whole. Never run it as root for a user.
INSTALL_DIR ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/app.tessary.desktop/program
install: build
	@tools/install.sh $(BUILD)/tessary "$(INSTALL_DIR)"

test: build
	@tools/test.sh $(BUILD)

test-shell: build
	@cd $(BUILD) && ctest --output-on-failure

test-web: setup
	@node --test $$(find web -name '*.test.js' -not -path '*/vendor/*' | sort)

test-e2e: build
	@node --test --test-concurrency=1 $$(find tests -name '*.test.js' | sort)

# The benchmarks time ours against pandoc and pdflatex: they are installed
# here (bench only; the tests never need TeX).
bench: build
	@tools/bench-setup.sh
	@node bench/run.mjs

clean:
	rm -rf $(BUILD)
