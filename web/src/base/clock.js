// The page's one clock: every timer and every reading of the time goes through it, so a test's
// clock (or a later stand-in) drives the whole page at once.
export function createClock(win) {
  return {
    setTimeout: (fn, ms) => win.setTimeout(fn, ms),
    clearTimeout: (id) => win.clearTimeout(id),
    setInterval: (fn, ms) => win.setInterval(fn, ms),
    clearInterval: (id) => win.clearInterval(id),
    now: () => win.Date.now(),
    afterFrame: (fn) => afterFrame(win, fn),
  };
}

// Runs fn in the task after the next frame is drawn. A resize observation is delivered in every
// frame's rendering step (after layout, before paint) and, unlike animation frames, no test clock
// holds it back; the message it posts runs once that frame is painted.
function afterFrame(win, fn) {
  if (!win.ResizeObserver || !win.MessageChannel) {
    win.setTimeout(fn, 0);
    return;
  }
  const watch = new win.ResizeObserver(() => {
    watch.disconnect();
    const channel = new win.MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      fn();
    };
    channel.port2.postMessage(0);
  });
  watch.observe(win.document.documentElement);
}

// The local time of day, for rules that go by the hour or the calendar.
export const localTime = (clock) => new Date(clock.now());
