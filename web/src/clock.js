// The page's one clock: every timer and every reading of the time goes through it, so a test's
// clock (or a later stand-in) drives the whole page at once.
export function createClock(win) {
  return {
    setTimeout: (fn, ms) => win.setTimeout(fn, ms),
    clearTimeout: (id) => win.clearTimeout(id),
    setInterval: (fn, ms) => win.setInterval(fn, ms),
    clearInterval: (id) => win.clearInterval(id),
    now: () => win.Date.now(),
  };
}

// The local time of day, for rules that go by the hour or the calendar.
export const localTime = (clock) => new Date(clock.now());
