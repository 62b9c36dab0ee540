#pragma once
// One request line of the driver's JSON-lines bridge, read strictly. A line that does not read
// still gives its "id" when that member can be found and read on its own, so the caller can
// match the refusal to its request.
#include <string>
#include <string_view>

#include "records/json.h"

namespace qn::shell {

struct RequestLine {
  bool ok = false;
  json::Value id;  // null when absent or unreadable
  std::string cmd;
  std::string label = "main";
  json::Value args = json::Value::object();
};

RequestLine read_request_line(std::string_view line);

}  // namespace qn::shell
