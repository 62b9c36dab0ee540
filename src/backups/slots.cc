/*
 * Runs one backup operation per call against the slot files. Load and delete go straight to the
 * named slot; list and the three saving operations first scan all slots, and a save then picks its
 * target from the scan's times, writable mask and today's slot. The choice rests on what the scan
 * saw, so no other caller may change the folder between the scan and the write.
 */
#include "backups/slots.h"

#include <system_error>
#include <vector>

#include "backups/atomic_write.h"
#include "backups/snapshot_file.h"
#include "backups/texts.h"

namespace qn::backups {
namespace {

namespace fs = std::filesystem;

std::unexpected<Message> access() { return fail(std::string(texts::kAccess)); }
std::unexpected<Message> damaged() { return fail(std::string(texts::kDamaged)); }

// Makes the folder and insists that it is a real folder: a link there could send copies of the
// profile anywhere.
bool prepare_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return false;
  return fs::symlink_status(folder, ec).type() == fs::file_type::directory && !ec;
}

struct Scan {
  SlotTimes times{};
  SlotMask writable{};  // empty, or a plain file: a rename can take its place
  std::optional<std::size_t> today;
  json::Value entries = json::Value::array();
};

Result<Scan> scan(const fs::path& folder, std::uint64_t now) {
  Scan out;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder / slot_file_name(slot), ec);
    // Tested before ec, since a missing file can set ec too; in the other order an empty slot
    // would end the scan with an access failure.
    if (status.type() == fs::file_type::not_found) {
      out.writable[slot] = true;
      continue;
    }
    if (ec) return access();
    out.writable[slot] = status.type() == fs::file_type::regular;
    auto snapshot = load_slot(folder, slot);
    json::Value entry = json::Value::object();
    entry.add("slot", json::Value::from_u64(slot));
    // Any load failure is listed as damaged and does not stop the scan. The slot's time stays 0,
    // so a damaged plain file is among the first to be overwritten.
    if (!snapshot) {
      out.entries.push(std::move(entry.add("damaged", json::Value::from_bool(true))));
      continue;
    }
    const std::uint64_t created = snapshot->created;
    out.times[slot] = created;
    const bool automatic = slot < kManualFirst;
    // Whole-number division gives the UTC day: 86,399,999 is day 0 and 86,400,000 is day 1. Of
    // several automatic copies from today the newest counts, and of equal times the higher slot.
    if (automatic && created / kDayMillis == now / kDayMillis && (!out.today || created >= out.times[*out.today])) {
      out.today = slot;
    }
    const json::Value* notes = snapshot->profile.find("notes");
    entry.add("automatic", json::Value::from_bool(automatic))
        .add("created", json::Value::from_u64(created))
        .add("notes", json::Value::from_u64(notes != nullptr ? notes->members.size() : 0));
    out.entries.push(std::move(entry));
  }
  return out;
}

Result<json::Value> delete_slot(const fs::path& folder, std::uint64_t slot) {
  auto path = slot_path(folder, slot);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  // The contents are not read, so a damaged copy can be deleted too; an empty slot answers with
  // the access failure.
  if (fs::symlink_status(*path, ec).type() != fs::file_type::regular || ec) return access();
  if (!fs::remove(*path, ec) || ec) return access();
  return json::Value::null_value();
}

}  // namespace

std::string slot_file_name(std::size_t slot) { return "snapshot-" + std::to_string(slot) + ".json"; }

Result<fs::path> slot_path(const fs::path& folder, std::uint64_t slot) {
  // Checked before the cast, which could cut a 64-bit number down to a valid slot where size_t is
  // narrower.
  if (slot >= kSlotCount) return damaged();
  return folder / slot_file_name(static_cast<std::size_t>(slot));
}

Result<records::Snapshot> load_slot(const fs::path& folder, std::uint64_t slot) {
  auto path = slot_path(folder, slot);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  // Only a regular file is read; a folder, a link, a FIFO or a device at a slot's name is damaged.
  if (fs::symlink_status(*path, ec).type() != fs::file_type::regular || ec) return damaged();
  return restore_backup_snapshot(*path);
}

std::optional<std::size_t> oldest_backup_slot(const SlotTimes& times, std::size_t first, std::size_t end,
                                              const SlotMask& usable) {
  std::optional<std::size_t> best;
  for (std::size_t slot = first; slot < end && slot < kSlotCount; ++slot) {
    if (!usable[slot]) continue;
    // Strictly less keeps the lowest slot on a tie: usable slots with times 500, 0, 0 give the
    // second one.
    if (!best || times[slot] < times[*best]) best = slot;
  }
  return best;
}

Result<json::Value> write_backup_snapshot(const fs::path& folder, std::string_view operation, std::uint64_t slot,
                                          const json::Value& profile, std::uint64_t now) {
  if (!prepare_folder(folder)) return access();
  if (operation == "load") {
    auto snapshot = load_slot(folder, slot);
    if (!snapshot) return std::unexpected(snapshot.error());
    return std::move(snapshot->profile);
  }
  if (operation == "delete") return delete_slot(folder, slot);
  const bool list = operation == "list";
  if (!list && operation != "manual" && operation != "auto" && operation != "firstAuto") return damaged();

  auto found = scan(folder, now);
  if (!found) return std::unexpected(found.error());
  if (list) return std::move(found->entries);

  // A slot name held by a folder or a link cannot take a rename; passing over it keeps one stray
  // entry from stopping every later backup of its kind.
  std::optional<std::size_t> target;
  if (operation == "manual") {
    target = oldest_backup_slot(found->times, kManualFirst, kSlotCount, found->writable);
  } else if (operation == "auto" && found->today) {
    // A later copy on the same day replaces that day's newest one and uses up no further slot.
    target = found->today;
  } else {
    // Taken by firstAuto even when today already has a copy, and by auto when the scan found none
    // from today. Empty and damaged slots count as time 0 and so go first.
    target = oldest_backup_slot(found->times, 0, kManualFirst, found->writable);
  }
  if (!target) return access();

  // The text is built before anything is written, so a profile whose checksum fails leaves the
  // target slot untouched.
  auto text = snapshot_text(profile, now);
  if (!text) return std::unexpected(text.error());
  if (!write_atomic(folder, slot_file_name(*target), *text, Placement::replace)) return access();
  return json::Value::from_u64(*target);
}

}  // namespace qn::backups
