#pragma once
// The update check: whether the chosen channel publishes a newer build, told to the page as the
// update status record. Holds no shared state and no lock; it may run beside an install.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/json.h"
#include "update/settings.h"

namespace qn::update {

struct UpdateStatus {
  std::string current_version;
  std::string channel;
  bool available = false;
  bool mandatory = false;
  std::string version;
  std::string notes;
  std::uint64_t size = 0;
  std::string min_version;
  bool signature_verified = false;
  bool signature_enforced = true;
  bool rollback_available = false;
  bool operator==(const UpdateStatus&) const = default;
};

[[nodiscard]] Result<UpdateStatus> check_for_update(std::string_view channel, const Settings& settings);

// The record with its keys in the page's order.
[[nodiscard]] json::Value update_status_json(const UpdateStatus& status);

}  // namespace qn::update
