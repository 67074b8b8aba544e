#pragma once
// A test whose peer (a server, a program, root, a locale) is missing must not pass on a machine
// where it tested nothing: it fails and names the peer, unless PELMARIS_ALLOW_SKIP=1 says this
// machine may lack it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace pelmaris::testing {

inline bool SkipsAllowed() {
  const char* allow = std::getenv("PELMARIS_ALLOW_SKIP");
  return allow != nullptr && std::string_view(allow) == "1";
}

}  // namespace pelmaris::testing

// Ends the test (or its SetUp), as GTEST_SKIP does; `what` names the missing peer.
#define PELMARIS_MISSING_PEER(what)                                 \
  do {                                                              \
    if (::pelmaris::testing::SkipsAllowed()) {                      \
      GTEST_SKIP() << "allowed skip, missing peer: " << (what);    \
    } else {                                                        \
      FAIL() << "missing peer: " << (what);                         \
    }                                                               \
  } while (false)
