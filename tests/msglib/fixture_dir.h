// Where the library's tests find their fixtures: one folder for every layer's tests (the
// console's and the logger's tests read some of them too).
#pragma once
#include <string>

inline const std::string kMsglibFixtures = std::string(KTW_SOURCE_DIR) + "/tests/msglib/fixtures";
