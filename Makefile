# The entry points for people; CMake does the work underneath.
BUILD ?= build
JOBS ?= $(shell nproc)
SECONDS ?= 60

.PHONY: all build test deps run dos web web-serve bench fuzz test-sanitize clean \
	install uninstall package

all: build

# Every group of Debian packages; each target below installs only the groups
# it needs (tools/packages/).
deps:
	@tools/install-deps.sh

# Everything, into build/: the show's group is all it installs; the tests
# and the benchmarks come where their groups are installed (make deps).
build:
	@tools/install-deps.sh show
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Builds and runs every test, the Debian package's among them.
test: deps
	@$(MAKE) --no-print-directory build package
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer. The
# web page is WebAssembly whatever the host build: its browser tests run in
# `make test`, as do the test of the Debian package, which has no
# sanitizers, and the configure table, which builds without them.
test-sanitize:
	@tools/install-deps.sh show tests dos bench
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DPICSHOW_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure --no-tests=error -j $(JOBS) -LE 'dosbox|bochs|browser|package|configure'

# The show in a window, on the project's own sample picture. Installs the
# packages of the show alone and builds only the show and the sample maker;
# the build's chatter goes to a log, shown only when the build fails, and a
# terminal sees one line with CMake's progress meanwhile.
run:
	@tools/install-deps.sh show
	@mkdir -p $(BUILD)/run
	@tools/quiet-build.sh $(BUILD)/run/build.log $(BUILD) $(JOBS) picshow picshow-sample
	@$(BUILD)/picshow-sample $(BUILD)/run/pics.d
	@echo "picshow: a key typed in the show's window ends the show"
	@cd $(BUILD)/run && $(abspath $(BUILD))/picshow

# build/dos/PICSHOW.COM.
dos: build
	@tools/install-deps.sh dos
	cmake --build $(BUILD) --target dos

# build/web: the page, its script, its WebAssembly and the sample picture,
# static files for any web server; the download's libwebp and giflib are
# built first from Debian's sources (tools/web-libs.sh). Debian's emcc finds its JavaScript
# modules through NODE_PATH when node is not Debian's own.
web: export NODE_PATH := /usr/share/nodejs
web:
	@tools/install-deps.sh show web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target picshow-sample
	JOBS=$(JOBS) tools/web-libs.sh $(BUILD)/web-libs
	emcmake cmake -S . -B $(BUILD)/web-build -DCMAKE_BUILD_TYPE=Release \
	  -DPICSHOW_WEB_DIR=$(abspath $(BUILD))/web \
	  -DPICSHOW_WEB_LIBS=$(abspath $(BUILD))/web-libs/prefix
	cmake --build $(BUILD)/web-build -j $(JOBS)
	emcmake cmake -S . -B $(BUILD)/web-build-threads -DCMAKE_BUILD_TYPE=Release \
	  -DPICSHOW_WEB_DIR=$(abspath $(BUILD))/web -DPICSHOW_WEB_THREADS=ON \
	  -DPICSHOW_WEB_LIBS=$(abspath $(BUILD))/web-libs/prefix-threads
	cmake --build $(BUILD)/web-build-threads -j $(JOBS) --target picshow_export
	$(BUILD)/picshow-sample $(BUILD)/web/sample.pcx

# Serves build/web on this machine only.
WEB_PORT ?= 8000
web-serve: web
	/usr/bin/python3 tools/web-serve.py $(BUILD)/web $(WEB_PORT)

# The benchmarks; the page's beside its floor page need build/web.
bench:
	@tools/install-deps.sh show bench
	@$(MAKE) --no-print-directory build web
	cmake --build $(BUILD) --target bench

# The PCX loader under libFuzzer for $(SECONDS) seconds.
fuzz:
	@tools/install-deps.sh show fuzz
	tools/fuzz.sh $(SECONDS)

# Everything into $(DESTDIR)$(PREFIX): the programs, PICSHOW.COM, the web
# page, the sample picture, the docs and the man pages. The programs look
# for the sample where this puts it. make uninstall removes what it put.
PREFIX ?= /usr/local
# make cuts a value at its blanks, so that PREFIX="/opt/my apps" would reach
# CMake as /opt/my and install there: a PREFIX or DESTDIR with a blank is
# refused in one line before anything is done.
refuse-blanks = $(foreach v,$(1),$(if $(word 2,x$($(v))x),$(error $(v)="$($(v))" holds a blank, \
  which make cannot pass on whole: choose a path without one)))
install:
	@$(call refuse-blanks,PREFIX DESTDIR)
	@tools/install-deps.sh show web package
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	@$(MAKE) --no-print-directory build web
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

uninstall:
	@$(call refuse-blanks,DESTDIR)
	DESTDIR=$(DESTDIR) cmake --build $(BUILD) --target uninstall

# $(BUILD)/picshow_VERSION_ARCH.deb, from a build of its own for /usr, and
# what lintian finds in it.
package: web
	@tools/install-deps.sh package
	cmake -S . -B $(BUILD)/package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DPICSHOW_WEB_PAGE_DIR=$(abspath $(BUILD))/web
	cmake --build $(BUILD)/package -j $(JOBS)
	rm -f $(BUILD)/picshow_*.deb
	packaging/deb.sh $(BUILD)/package $(abspath $(BUILD))
	lintian --fail-on error $(BUILD)/picshow_*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz
