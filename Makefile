# Thin wrapper over CMake.  `make test` is what CI runs.
BUILD ?= build
JOBS  ?= $(shell nproc)
DEB_PACKAGES := g++ cmake ninja-build pkg-config qt6-base-dev libqt6sql6-sqlite libsqlite3-dev \
  qt6-charts-dev qt6-multimedia-dev gstreamer1.0-plugins-good libxlsxwriter-dev libfreexl-dev \
  libzip-dev libexpat1-dev libsodium-dev libgtest-dev libgmock-dev libbenchmark-dev \
  fonts-noto-cjk poppler-utils xvfb

.PHONY: deps configure build test bench run screenshots clean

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

clean:
	rm -rf $(BUILD)
