// Ambient motion switch for the whole page: reduced motion (the system's setting or the user's)
// is the body class "still", which the style sheet and every animation call honour.
export function reducedMotion(systemReduce, prefs) {
  return Boolean(systemReduce) || Boolean(prefs.reduce);
}

export function createFx({ doc, win, prefs }) {
  const query = win.matchMedia ? win.matchMedia('(prefers-reduced-motion: reduce)') : null;

  function update() {
    const still = reducedMotion(query && query.matches, prefs);
    doc.body.classList.toggle('still', still);
    if (!still) return;
    for (const a of doc.getAnimations()) {
      try {
        a.finish();
      } catch {
        a.cancel(); // an endless animation cannot finish
      }
    }
  }

  if (query) query.addEventListener('change', update);
  doc.addEventListener('visibilitychange', update);

  // One short tone through an audio context made on first use; silent without the sound
  // preference or without audio support.
  let audio = null;
  function tone(hz) {
    if (!prefs.sound) return;
    const Context = win.AudioContext || win.webkitAudioContext;
    if (!Context) return;
    try {
      if (!audio) audio = new Context();
      if (audio.state === 'suspended') audio.resume();
      const t = audio.currentTime;
      const osc = audio.createOscillator();
      const gain = audio.createGain();
      osc.frequency.value = hz;
      gain.gain.setValueAtTime(0.025, t);
      gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.14);
      osc.connect(gain).connect(audio.destination);
      osc.start(t);
      osc.stop(t + 0.15);
    } catch {
      // a page without audio stays silent
    }
  }

  return { update, tone, burst() {}, monitor() {} };
}
