#pragma once
// How requests reach the store. The shipped program always uses the defaults; only the test
// driver and the C++ tests point the store's hosts at a local test server and trust its
// certificate authority.
#include <string>
#include <vector>

namespace qn::store {

struct HttpOptions {
  std::vector<std::string> connect_to;  // libcurl CONNECT_TO entries ("host:443:127.0.0.1:PORT")
  std::string extra_ca_file;            // PEM trusted in addition to the system store
};

}  // namespace qn::store
