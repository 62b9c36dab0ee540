// The texts of the voice call widget, byte for byte.
export const VT = {
  idle: 'Voice · friends only',
  connecting: 'Connecting to relay…',
  incoming: 'Incoming voice call',
  microphoneOn: 'Microphone on',
  microphoneMuted: 'Microphone muted',
  start: 'Start call',
  answer: 'Answer',
  decline: 'Decline',
  mute: 'Mute',
  unmute: 'Unmute',
  play: 'Play audio',
  end: 'End call',
  noAudio: 'Audio could not connect.',
  unavailable: 'Voice unavailable',
  // The native side's refusals while a store task holds the session (checked before and after
  // the request): a poll refused so says nothing about the call.
  storeBusy: 'Wait for the current store task to finish.',
  storeTookSession: 'Refresh support after the store task.',
};
