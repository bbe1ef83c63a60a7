# Builds the test plug-in from its C source against the plug-in header of
# the tree (found from the test's command file, $0): build_plugin OUTPUT.
build_plugin() {
  local root
  root=$(cd "$(dirname "$0")/../../.." && pwd)
  "${CC:-cc}" -shared -fPIC -O1 -I"$root/plugins/include" -o "$1" lib/testplug.c
}
