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

  return { update, tone() {}, burst() {}, monitor() {} };
}
