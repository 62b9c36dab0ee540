// The texts of the voice call widget, byte for byte.
export const voiceTexts = {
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
  // The native side's, matched and never shown by the widget.
  storeUnreachable: "Can't reach the store. Check your connection and try again.",
  storeDown: 'Store temporarily unavailable. Try again later.',
};
