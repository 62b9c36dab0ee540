// Rules of ambient motion and physical input, apart from the page: when the wind runs and when
// the gamepad is watched, the spatial focus choice, a gamepad's action and the repeat of a held
// direction. Pure.

// The wind runs only while it can be seen: motion not reduced, the preference on, the document
// visible, and a scene under it (Home, or a banner that hosts the canvas).
export function windRuns({ still, ambient, visibility, hosted, home }) {
  return !still && ambient !== false && visibility === 'visible' && Boolean(hosted || home);
}

// The engine polls its gamepads as soon as a page listens for them or asks for them, so the page
// does neither while the player has switched the controller off.
export const padWatched = (prefs) => prefs.pad !== false;

// Movement of each arrow key and pad direction along x and y.
export const DIRECTIONS = {
  left: [-1, 0],
  right: [1, 0],
  up: [0, -1],
  down: [0, 1],
};

export const ARROWS = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down' };

// Below this distance along the direction a candidate is beside the focus, not ahead of it.
const AHEAD_PX = 5;
// A step across the direction costs this much more than a step along it, so a control in line
// wins over a nearer one far to the side.
const ACROSS_WEIGHT = 2.8;

// from: the focused element's centre {x, y}; centres: the candidates' centres. The index of the
// candidate to focus, or -1 when none lies ahead.
export function spatialPick(from, centres, direction) {
  const [dx, dy] = DIRECTIONS[direction] || [0, 0];
  if (!dx && !dy) return -1;
  let best = -1;
  let bestScore = Infinity;
  for (let i = 0; i < centres.length; i++) {
    const c = centres[i];
    const along = (c.x - from.x) * dx + (c.y - from.y) * dy;
    if (along < AHEAD_PX) continue;
    const across = Math.abs((c.x - from.x) * dy + (c.y - from.y) * dx);
    const score = along + ACROSS_WEIGHT * across;
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

// The first pad of the standard mapping among what the browser lists (it lists empty slots too).
export function standardPad(pads) {
  if (!pads) return null;
  for (const p of pads) if (p && p.connected !== false && p.mapping === 'standard') return p;
  return null;
}

export const connectedCount = (pads) => (pads ? [...pads].filter((p) => p && p.connected !== false).length : 0);

const STICK = 0.6;

// The pad's action of this poll, the first that matches: a, b, lb, rb, then the directions
// (d-pad buttons or the left stick).
export function padAction(pad) {
  if (!pad) return null;
  const buttons = pad.buttons || [];
  const axes = pad.axes || [];
  const down = (i) => {
    const b = buttons[i];
    return Boolean(b && (typeof b === 'object' ? b.pressed : b));
  };
  const x = Number(axes[0]) || 0;
  const y = Number(axes[1]) || 0;
  if (down(0)) return 'a';
  if (down(1)) return 'b';
  if (down(4)) return 'lb';
  if (down(5)) return 'rb';
  if (down(14) || x < -STICK) return 'left';
  if (down(15) || x > STICK) return 'right';
  if (down(12) || y < -STICK) return 'up';
  if (down(13) || y > STICK) return 'down';
  return null;
}

export const FIRST_REPEAT_MS = 360;
export const HELD_REPEAT_MS = 150;

// One poll of the pad: whether the action is carried out now, and the state for the next poll.
// A new action acts at once; a held direction acts again once its repeat time has come; a held
// button acts once.
export function padStep(prev, action, now) {
  const last = prev ? prev.action : null;
  if (!action) return { fire: false, state: { action: null, repeat: 0 } };
  if (action !== last) return { fire: true, state: { action, repeat: now + FIRST_REPEAT_MS } };
  if (DIRECTIONS[action] && now >= prev.repeat) return { fire: true, state: { action, repeat: now + HELD_REPEAT_MS } };
  return { fire: false, state: prev };
}
