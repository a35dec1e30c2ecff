# Top-level entry points; the real build is CMake in build/.
PREFIX  ?= /usr/local
DESTDIR ?=
BUILD   ?= build
JOBS    ?= $(shell nproc)

# Debian packages the build and the tests need; installed only when missing.
DEB_PACKAGES = cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev \
               libncurses-dev libtelnet-dev libansilove-dev faketime tmux gdb socat telnet

.PHONY: all deps test install clean

all: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/build.ninja: CMakeLists.txt
	@$(MAKE) --no-print-directory deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

# The suite runs twice: as built, then built with AddressSanitizer and UndefinedBehaviorSanitizer
# (libfaketime preloads before the sanitizer runtime, hence verify_asan_link_order=0). A finding
# exits with 86, a code no door run has, so tests of the door's exit codes see it too.
ASAN_BUILD ?= build-asan
ASAN_FLAGS  = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
ASAN_ENV    = ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:exitcode=86 \
              UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)

# libFuzzer targets, built with clang in their own directory; each runs FUZZ_SECONDS.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: fuzz
fuzz: $(BUILD)/build.ninja
	@$(MAKE) --no-print-directory deps DEB_PACKAGES="clang-14 libclang-rt-14-dev"
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DTVOTE_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	fuzz/run_all.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Speed, memory and long fault runs of the real door; never part of the tests.
BENCH_BUILD ?= build-bench

.PHONY: bench
bench: $(BUILD)/build.ninja
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVOTE_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target bench_programs
	bench/run_all.sh $(BENCH_BUILD)

# A demo BBS in a fresh directory, and the door run there on this terminal (it stays for a look).
.PHONY: demo
demo: all
	$(BUILD)/tvotecfg demo "$$(mktemp -d /tmp/tvote-demo-XXXXXX)" $(DEMO_ARGS)

install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
