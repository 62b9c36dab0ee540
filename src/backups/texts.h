#pragma once
// Every sentence the profile backups and transfer answer, byte for byte as the player sees it,
// and the fixed wording of the profile file dialogs.
#include <string_view>

#include "records/texts.h"

namespace qn::backups::texts {

inline constexpr std::string_view kAccess =
    "Could not access local backups. Check available disk space and permissions.";
inline constexpr std::string_view kDamaged = records::texts::kBackupDamaged;
inline constexpr std::string_view kTooLarge = records::texts::kProfileTooLarge;
inline constexpr std::string_view kNameTaken = "Choose a new filename in a writable folder. Existing files are kept.";
inline constexpr std::string_view kUseJson = "Use a .json filename.";
inline constexpr std::string_view kPickerFailed = "Windows could not open the profile picker.";

// Answers when the blocking task itself is lost.
inline constexpr std::string_view kBackupInterrupted = "Local backup interrupted.";
inline constexpr std::string_view kTransferInterrupted = "Profile transfer interrupted.";

// The file dialogs.
inline constexpr std::string_view kImportTitle = "Choose a Quarnell profile";
inline constexpr std::string_view kExportTitle = "Export a private Quarnell profile";
inline constexpr std::string_view kFilterName = "Quarnell profile";
inline constexpr std::string_view kPattern = "*.json";
inline constexpr std::string_view kExtension = "json";
inline constexpr std::string_view kDefaultName = "Quarnell-profile.json";

}  // namespace qn::backups::texts
