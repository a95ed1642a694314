# The project's commands. Every target installs what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# The web build's own tree, and the static site it writes.
WEB_BUILD  ?= build-emscripten
WEB_SITE   ?= build-web
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
WERROR     := $(if $(ZORBELINE_WERROR),ON,$(if $(CI),ON,OFF))
# The clang of the sanitizer and fuzz builds; scripts/install-deps test installs this version.
CLANG_VERSION ?= 14
CLANG      := clang-$(CLANG_VERSION)
CLANGXX    := clang++-$(CLANG_VERSION)
export CLANG_VERSION

.PHONY: all deps test-deps configure build run test test-asan bench fuzz tidy format format-check web serve-web clean

all: build

# What building and running need; the tests add their tools and the real modules.
deps:
	@scripts/install-deps base

test-deps:
	@scripts/install-deps base test modules web

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORBELINE_WERROR=$(WERROR) \
	  -DZORBELINE_FUZZ_CXX=$(CLANGXX) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/zorbeline

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: test-deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORBELINE_SANITIZE=ON \
	  -DCMAKE_C_COMPILER=$(CLANG) -DCMAKE_CXX_COMPILER=$(CLANGXX) -DZORBELINE_FUZZ_CXX=$(CLANGXX) \
	  -DZORBELINE_WERROR=$(WERROR) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

bench: test-deps build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

fuzz: test-deps
	@fuzz/make-seeds $(FUZZ_BUILD)/installed-seeds
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORBELINE_FUZZ=ON \
	  -DCMAKE_C_COMPILER=$(CLANG) -DCMAKE_CXX_COMPILER=$(CLANGXX) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for f in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; \
	  name=$$(basename $$f); corpus=$(FUZZ_BUILD)/corpus/$$name; mkdir -p $$corpus; \
	  seeds=; for d in fuzz/seeds/$$name $(FUZZ_BUILD)/installed-seeds/$$name; do [ -d $$d ] && seeds="$$seeds $$d"; done; \
	  echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$corpus $$seeds || exit 1; \
	done

# .clang-tidy's checks over every source of the build (a few minutes); any finding fails.
# The build's compile commands are g++'s, hence the unknown warning options are let be.
tidy: build
	@scripts/install-deps lint
	@run-clang-tidy-$(CLANG_VERSION) -p $(BUILD) -j $(JOBS) -quiet -clang-tidy-binary clang-tidy-$(CLANG_VERSION) \
	  -extra-arg=-Wno-unknown-warning-option >$(BUILD)/tidy.log 2>&1 || { grep -E 'error:' $(BUILD)/tidy.log; exit 1; }
	@echo "tidy: no findings"

# .clang-format applied in place to every C++ source git tracks.
format:
	@scripts/install-deps lint
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-$(CLANG_VERSION) -i

# Fails when a C++ source git tracks differs from what make format would make of it, and
# names the files.
format-check:
	@scripts/install-deps lint
	@out=$$(git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-$(CLANG_VERSION) --dry-run -Werror 2>&1) || { \
	  files=$$(printf '%s\n' "$$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u); \
	  if [ -n "$$files" ]; then \
	    echo "format-check: these files differ from .clang-format:"; printf '  %s\n' $$files; \
	  else printf '%s\n' "$$out"; fi; \
	  echo "format-check: run make format"; exit 1; }
	@echo "format-check: every C++ source follows .clang-format"

# The site: the show's files come from the asset generator of the native build; the program
# is built with Emscripten (its node needs Debian's acorn, found through NODE_PATH). The
# site is copied out whole, so $(WEB_SITE) holds the site and nothing else.
web: configure
	@scripts/install-deps web
	@cmake --build $(BUILD) -j $(JOBS) --target show_assets
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DZORBELINE_WERROR=$(WERROR) -DZORBELINE_WEB_SHOW_FILES=$(abspath $(BUILD))/show >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)
	@rm -rf $(WEB_SITE) && cp -r $(WEB_BUILD)/site $(WEB_SITE)
	@echo "the site is in $(WEB_SITE)/ ($$(du -sb $(WEB_SITE) | cut -f 1) bytes); make serve-web serves it"

serve-web: web
	@echo "serving $(WEB_SITE)/ at http://127.0.0.1:8000/ (the module player: http://127.0.0.1:8000/player.html); Ctrl+C stops"
	@python3 -m http.server --bind 127.0.0.1 --directory $(WEB_SITE) 8000

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WEB_SITE)
