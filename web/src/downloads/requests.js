// The downloads' calls to the native side: the running download's progress and controls, and the
// saved queue and history.
export function downloadRequests(invoke) {
  return {
    progress: () => invoke('progress'),
    pause: (args) => invoke('pause_download', args),
    resume: (args) => invoke('resume_download', args),
    cancel: (args) => invoke('cancel_download', args),
    saveState: (args) => invoke('save_download_state', args),
    loadState: () => invoke('load_download_state'),
  };
}
