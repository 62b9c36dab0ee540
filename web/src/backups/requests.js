// The backups' calls to the native side: the profile slots and the profile file's export and import.
export function backupRequests(invoke) {
  return {
    backup: (args) => invoke('profile_backup', args),
    transfer: (args) => invoke('profile_transfer', args),
  };
}
