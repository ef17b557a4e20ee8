# Sourced by scripts/run and scripts/test: installs the Debian packages the project needs,
# only when some are missing. Every message goes to standard error.
KES_PACKAGES=(
  build-essential cmake ninja-build pkg-config file
  libsqlite3-dev libpq-dev postgresql pgbouncer libwxgtk3.2-dev nlohmann-json3-dev uuid-dev libcsv-dev
  libgtest-dev
  clang libclang-rt-dev clang-format doxygen
  xvfb xauth fonts-noto-cjk fonts-symbola openbox x11-utils libx11-dev
  bash-completion
)

kes_install_deps() {
  local missing=()
  local p
  for p in "${KES_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "kesmaterial: installing ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq >&2 || true
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# kes_configure PRESET DIR: configures DIR with a preset of CMakePresets.json, where the
# options of every build live, when DIR has not been configured from the presets as they
# stand now; later runs only build it. The preset's name and the presets' hash are kept in
# DIR: an edited preset, another preset, or a folder configured some other way is
# configured again.
kes_configure() {
  local stamp="$2/kes-presets.sha256"
  local presets
  presets="$1 $(sha256sum <"$KES_ROOT/CMakePresets.json")"
  if [ ! -f "$2/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$presets" ]; then
    (cd "$KES_ROOT" && cmake --preset "$1" -B "$2") >&2 && printf '%s\n' "$presets" >"$stamp"
  fi
}

# kes_build PRESET DIR [TARGET...]: configures DIR once, then builds it (only the TARGETs
# when given).
kes_build() {
  local preset=$1 dir=$2
  shift 2
  kes_configure "$preset" "$dir"
  if [ $# -gt 0 ]; then
    cmake --build "$dir" --target "$@" >&2
  else
    cmake --build "$dir" >&2
  fi
}
