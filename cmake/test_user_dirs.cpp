// Linked into every test program: the user's folders of the suite (the simulated controller's disk among
// them) lie in the build folder while tests run, never in the home folder of whoever runs them. A test that
// is about those folders sets the variables itself.
#include <cstdlib>
#include <string>

namespace {

const bool kTestFolders = [] {
    const std::string base = KV_TEST_USER_DIRS;
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);
    return true;
}();

} // namespace
