// Every test program finds the shipped data, the built program and the sources through the
// environment; when it is started by hand rather than by CTest, the build's own paths apply.
#include <cstdlib>

namespace {

const bool kEnvironmentSet = [] {
    setenv("KO_TEST_DATA", KO_TEST_DATA_DEFAULT, 0);
    setenv("KO_BIN_DIR", KO_BIN_DIR_DEFAULT, 0);
    setenv("KO_SOURCE_DIR", KO_SOURCE_DIR_DEFAULT, 0);
    return true;
}();

} // namespace
