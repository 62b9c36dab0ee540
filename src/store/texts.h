#pragma once
// Every sentence the store client can answer. The page shows them as they are, and several tell
// the store owner what to fix, so they are kept byte for byte.
#include <string_view>

#include "records/texts.h"

namespace qn::store::texts {

// Both frames.
inline constexpr std::string_view kCannotReach = "Can't reach the store. Check your connection and try again.";
inline constexpr std::string_view kUnexpected = records::texts::kStoreUnexpected;
inline constexpr std::string_view kServiceUnavailable = "The Quarnell store service is unavailable.";

// The signed POST frame.
inline constexpr std::string_view kCodeExpired = "That code expired or was used. Create a new code in My Account.";
inline constexpr std::string_view kSessionExpired = "Session expired. Disconnect and sign in again.";
inline constexpr std::string_view kAccessDenied = "Store access denied. Check HTTPS and launcher permissions.";
inline constexpr std::string_view kSupportMissing = "Support needs Skeln Store Core 0.11.0 on the store.";
inline constexpr std::string_view kBuildGone = "This build is no longer available. Refresh your library.";
inline constexpr std::string_view kTemporarilyUnavailable = "Store temporarily unavailable. Try again later.";

// The public GET frame.
inline constexpr std::string_view kPublicRefused = "The store refused public access. Check the launcher API settings.";
inline constexpr std::string_view kApiMissing =
    "The store is reachable, but its launcher API is missing (404). The store owner needs to check Skeln Store "
    "Core and WooCommerce.";
inline constexpr std::string_view kTooMany = "Too many store requests. Wait a minute before trying again.";
inline constexpr std::string_view kRedirected = "The store redirected the launcher. Check the configured site address.";
inline constexpr std::string_view kServerTrouble = "The store server is having trouble. Try again in a few minutes.";

// Library listing.
inline constexpr std::string_view kLibraryTooLarge = "Library exceeds 10,000 orders.";

// The block download of builds.
inline constexpr std::string_view kDownloadInterrupted =
    "Download interrupted. Check your connection and available disk space.";
inline constexpr std::string_view kDownloadCorrupt = "Incomplete or corrupt download. Retry to recheck cached blocks.";
inline constexpr std::string_view kDownloadTooLarge = "Download exceeds 400 GB.";
inline constexpr std::string_view kDownloadMismatch = "SHA-256 mismatch. The download was discarded.";
// The file hash's one failure text, also when a cached block cannot be hashed.
inline constexpr std::string_view kFileHashFailed = records::texts::kFileHashFailed;

}  // namespace qn::store::texts
