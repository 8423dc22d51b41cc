# Thin wrapper over CMake.  `make test` is what CI runs.
BUILD ?= build
JOBS  ?= $(shell nproc)
DEB_PACKAGES := g++ cmake ninja-build pkg-config qt6-base-dev libqt6sql6-sqlite libsqlite3-dev \
  qt6-charts-dev qt6-multimedia-dev gstreamer1.0-plugins-good libxlsxwriter-dev libfreexl-dev \
  libzip-dev libexpat1-dev libsodium-dev libgtest-dev libgmock-dev libbenchmark-dev \
  fonts-noto-cjk poppler-utils qpdf xvfb libqt6svg6

.PHONY: deps configure build test bench run screenshots clean fuzz

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" != 0 ]; then \
	    echo "Missing packages. Run as root:"; echo "  apt-get install -y $$missing"; exit 1; \
	  fi; \
	  echo "Installing: $$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# The program folder in $(DIST): the programs are replaced, Data/db.hlx is made
# only when missing and never touched otherwise.
DIST ?= dist
run: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target Account account-tool
	mkdir -p $(DIST)
	cp --remove-destination $(BUILD)/Account $(BUILD)/account-tool $(DIST)/
	@if [ -e $(DIST)/Data/db.hlx ]; then echo "Keeping $(DIST)/Data/db.hlx"; \
	else $(DIST)/account-tool init $(DIST)/Data/db.hlx && echo "Created $(DIST)/Data/db.hlx"; fi
	env -u ACCOUNT_HOME $(DIST)/Account

# Pictures of the windows for the README, rendered offscreen with Chinese fonts.
screenshots: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target screenshots_wtest
	mkdir -p docs/screenshots
	ACCOUNT_SCREENSHOTS=$(CURDIR)/docs/screenshots QT_QPA_PLATFORM=offscreen $(BUILD)/tests/screenshots_wtest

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
