// The launcher update's calls to the native side: the check, the download's progress and controls,
// the install and the rollback.
export function updateRequests(invoke) {
  return {
    check: (args) => invoke('check_update', args),
    // `name` is one of the download controls: pause_download, resume_download, cancel_download.
    control: (name, args) => invoke(name, args),
    progress: (args) => invoke('progress', args),
    install: (args) => invoke('install_update', args),
    rollback: () => invoke('rollback_update'),
  };
}
