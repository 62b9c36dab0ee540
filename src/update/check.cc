/*
 * Fetches a channel's manifest, validates it and compares its versions with the running build. A
 * failure in either of the first two steps is returned as it came, so a status exists only for a
 * release that passed validation.
 */
#include "update/check.h"

#include "build_config.h"
#include "update/manifest.h"
#include "update/program.h"
#include "update/version.h"

namespace qn::update {

Result<UpdateStatus> check_for_update(std::string_view channel, const Settings& settings) {
  auto release = fetch_update_manifest(channel, settings);
  if (!release) return std::unexpected(release.error());
  auto checked = validate_update_manifest(channel, *release, settings.verifying_key);
  if (!checked) return std::unexpected(checked.error());
  // Refers into checked, which has to outlive each use of it below.
  const auto& r = checked->release;

  UpdateStatus s;
  s.current_version = build::version;
  s.channel = std::string(channel);
  s.available = compare_versions(r.version, build::version) == std::strong_ordering::greater;
  // An empty min_version makes nothing mandatory. Otherwise the running build must be strictly
  // older, so one equal to the minimum may stay.
  s.mandatory = !r.min_version.empty() && compare_versions(build::version, r.min_version) == std::strong_ordering::less;
  s.version = r.version;
  s.notes = r.notes;
  s.size = r.size;
  s.min_version = r.min_version;
  s.signature_verified = checked->signature_verified;
  s.signature_enforced = true;
  const auto folder = find_program_folder(settings);
  // Having no program folder is not an error here; it only means that no rollback is offered.
  s.rollback_available = folder && present(backup_path(*folder, executable_file()));
  return s;
}

json::Value update_status_json(const UpdateStatus& s) {
  using json::Value;
  Value out = Value::object();
  out.add("current_version", Value::from_string(s.current_version));
  out.add("channel", Value::from_string(s.channel));
  out.add("available", Value::from_bool(s.available));
  out.add("mandatory", Value::from_bool(s.mandatory));
  out.add("version", Value::from_string(s.version));
  out.add("notes", Value::from_string(s.notes));
  out.add("size", Value::from_u64(s.size));
  out.add("min_version", Value::from_string(s.min_version));
  out.add("signature_verified", Value::from_bool(s.signature_verified));
  out.add("signature_enforced", Value::from_bool(s.signature_enforced));
  out.add("rollback_available", Value::from_bool(s.rollback_available));
  return out;
}

}  // namespace qn::update
