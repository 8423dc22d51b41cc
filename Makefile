# Thin wrapper over CMake.  `make test` is what CI runs.
BUILD ?= build
JOBS  ?= $(shell nproc)
DEB_PACKAGES := g++ cmake ninja-build pkg-config qt6-base-dev libqt6sql6-sqlite libsqlite3-dev \
  qt6-charts-dev qt6-multimedia-dev gstreamer1.0-plugins-good libxlsxwriter-dev libfreexl-dev \
  libzip-dev libexpat1-dev libsodium-dev libgtest-dev libgmock-dev libbenchmark-dev \
  fonts-noto-cjk poppler-utils qpdf xvfb libqt6svg6 qt6-qpa-plugins dpkg-dev librsvg2-bin \
  qt6-translations-l10n libqt6sql6-psql libpq-dev postgresql postgresql-contrib qtkeychain-qt6-dev \
  libcpp-httplib-dev libssl-dev libqrencode-dev chromium

.PHONY: deps configure build test bench run screenshots clean fuzz package package-check

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" != 0 ]; then \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get update && sudo apt-get install -y" $$missing; exit 1; \
	  fi; \
	  echo "Installing: $$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi
	@# The phone page's browser test: Node's npm (Debian's, unless a Node install brings its own)
	@# and the locked puppeteer-core, which drives Debian's chromium (it downloads no browser).
	@command -v npm >/dev/null || { [ "$$(id -u)" = 0 ] && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm; } || \
	  { echo "npm is missing: sudo apt-get install -y npm"; exit 1; }
	@[ tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ] || \
	  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix tests/web --no-audit --no-fund

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The export benchmark makes a GUI application: offscreen unless a platform is named.
bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; QT_QPA_PLATFORM=$${QT_QPA_PLATFORM:-offscreen} $$b || exit 1; done

# The Debian package $(BUILD)/quorvel-account_<version>_<arch>.deb.
package: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target Account account-tool package_files
	rm -f $(BUILD)/quorvel-account_*.deb
	cd $(BUILD) && cpack -G DEB

# Installs that package with apt, starts the installed program for a new user,
# removes the package again; lintian must find no error.  Needs root.
package-check: package
	@if [ "$$(id -u)" != 0 ]; then echo "package-check: needs root (it installs the package), skipped"; exit 0; fi; \
	dpkg-query -W -f='$${Status}\n' lintian 2>/dev/null | grep -q '^install ok installed$$' || \
	  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq lintian; }; \
	packaging/check-package.sh $(BUILD)/quorvel-account_*.deb

# The program folder in $(DIST): the programs are replaced, Data/db.hlx and the
# default files (the reminder sound) are put there only when missing.
DIST ?= dist
run: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target Account account-tool
	mkdir -p $(DIST)
	cp --remove-destination $(BUILD)/Account $(BUILD)/account-tool $(DIST)/
	cp -rn packaging/defaults/. $(DIST)/
	@if [ -e $(DIST)/Data/db.hlx ]; then echo "Keeping $(DIST)/Data/db.hlx"; \
	else $(DIST)/account-tool init $(DIST)/Data/db.hlx && echo "Created $(DIST)/Data/db.hlx"; fi
	env -u ACCOUNT_HOME $(DIST)/Account

# Pictures of the windows, rendered offscreen with Chinese fonts, into
# $(BUILD)/screenshots; `make screenshots REFRESH=1` renews docs/screenshots
# (the README and the manual show those).
SHOTS = $(if $(REFRESH),$(CURDIR)/docs/screenshots,$(abspath $(BUILD))/screenshots)
screenshots: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target screenshots_wtest
	mkdir -p $(SHOTS)
	ACCOUNT_SCREENSHOTS=$(SHOTS) QT_QPA_PLATFORM=offscreen $(BUILD)/tests/screenshots_wtest
	@echo "Pictures in $(SHOTS)"

clean:
	rm -rf $(BUILD)

# Fuzzing the .xlsx reader with libFuzzer (clang). Not part of deps or CI.
# New inputs go to $(FUZZ_BUILD)/corpus; the committed seeds stay small.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_PACKAGES := clang libclang-rt-14-dev
fuzz:
	@missing=$$(for p in $(FUZZ_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; done); \
	if [ -n "$$missing" ]; then apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; fi
	cmake -S tests/import/fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD)
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/crashers
	$(FUZZ_BUILD)/xlsx_reader_fuzz $(FUZZ_BUILD)/corpus tests/import/fuzz_corpus \
	  -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
	  -artifact_prefix=$(FUZZ_BUILD)/crashers/
