import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  spatialPick,
  standardPad,
  connectedCount,
  padAction,
  padStep,
  windRuns,
  padWatched,
} from '../../../web/src/shell/fx-rules.js';

test('the wind runs only while it can be seen', () => {
  const on = { still: false, ambient: true, visibility: 'visible', hosted: false, home: true };
  const rows = [
    ['Home, visible', {}, true],
    ['the preference left unset', { ambient: undefined }, true],
    ['a banner hosts it off Home', { home: false, hosted: true }, true],
    ['off Home without a banner', { home: false }, false],
    ['reduced motion', { still: true }, false],
    ['the preference off', { ambient: false }, false],
    ['minimised or behind another window', { visibility: 'hidden' }, false],
    ['before the page is shown', { visibility: 'prerender' }, false],
  ];
  for (const [name, change, want] of rows) assert.equal(windRuns({ ...on, ...change }), want, name);
});

test('the gamepad is watched unless the controller preference is off', () => {
  const rows = [
    [{ pad: true }, true],
    [{}, true],
    [{ pad: false }, false],
  ];
  for (const [prefs, want] of rows) assert.equal(padWatched(prefs), want, JSON.stringify(prefs));
});

test('spatial focus picks the candidate ahead with the lowest score', () => {
  const from = { x: 100, y: 100 };
  const rows = [
    // the down arrow prefers the button in line below over a nearer one far to the side
    [
      'in line beats near but aside',
      [
        { x: 300, y: 150 },
        { x: 100, y: 220 },
      ],
      'down',
      1,
    ],
    [
      'nearest in line',
      [
        { x: 100, y: 400 },
        { x: 100, y: 160 },
      ],
      'down',
      1,
    ],
    [
      'slightly aside and near beats far in line',
      [
        { x: 110, y: 140 },
        { x: 100, y: 300 },
      ],
      'down',
      0,
    ],
    [
      'less than 5 px ahead is beside, not below',
      [
        { x: 100, y: 104 },
        { x: 400, y: 104 },
      ],
      'down',
      -1,
    ],
    ['exactly 5 px ahead counts', [{ x: 100, y: 105 }], 'down', 0],
    ['behind is never chosen', [{ x: 100, y: 40 }], 'down', -1],
    [
      'up',
      [
        { x: 100, y: 40 },
        { x: 100, y: 160 },
      ],
      'up',
      0,
    ],
    [
      'left',
      [
        { x: 160, y: 100 },
        { x: 20, y: 130 },
      ],
      'left',
      1,
    ],
    [
      'right scores across by y',
      [
        { x: 180, y: 100 },
        { x: 140, y: 160 },
      ],
      'right',
      0,
    ],
    ['no candidates', [], 'right', -1],
    ['unknown direction', [{ x: 100, y: 300 }], 'sideways', -1],
  ];
  for (const [name, centres, direction, want] of rows) assert.equal(spatialPick(from, centres, direction), want, name);
});

const button = (pressed) => ({ pressed });
const pad = ({ mapping = 'standard', pressed = [], axes = [0, 0] } = {}) => ({
  mapping,
  connected: true,
  axes,
  buttons: Array.from({ length: 17 }, (_, i) => button(pressed.includes(i))),
});

test('the pad of the standard mapping and its action', () => {
  assert.equal(standardPad([null, pad({ mapping: '' }), null]), null, 'a pad without the standard mapping is ignored');
  const std = pad();
  assert.equal(standardPad([null, pad({ mapping: '' }), std]), std);
  assert.equal(standardPad(null), null);
  assert.equal(connectedCount([null, pad(), null, pad({ mapping: '' })]), 2);
  assert.equal(connectedCount([null, null]), 0);

  const rows = [
    [{}, null],
    [{ pressed: [0] }, 'a'],
    [{ pressed: [1] }, 'b'],
    [{ pressed: [4] }, 'lb'],
    [{ pressed: [5] }, 'rb'],
    [{ pressed: [14] }, 'left'],
    [{ pressed: [15] }, 'right'],
    [{ pressed: [12] }, 'up'],
    [{ pressed: [13] }, 'down'],
    [{ axes: [-0.7, 0] }, 'left'],
    [{ axes: [0.61, 0] }, 'right'],
    [{ axes: [0.6, 0] }, null],
    [{ axes: [0, -0.9] }, 'up'],
    [{ axes: [0, 0.9] }, 'down'],
    // the first match in the order a, b, bumpers, left, right, up, down
    [{ pressed: [0, 1] }, 'a'],
    [{ pressed: [1, 4, 15] }, 'b'],
    [{ pressed: [5, 14] }, 'rb'],
    [{ axes: [0.9, -0.9] }, 'right'],
    [{ pressed: [13], axes: [-0.9, 0] }, 'left'],
  ];
  for (const [state, want] of rows) assert.equal(padAction(pad(state)), want, JSON.stringify(state));
  assert.equal(padAction(null), null);
});

// Polls at the given times with the given action held; the times at which it acts.
function fires(polls) {
  let state = null;
  const out = [];
  for (const [now, action] of polls) {
    const r = padStep(state, action, now);
    state = r.state;
    if (r.fire) out.push(now);
  }
  return out;
}

const every = (ms, until, action) => Array.from({ length: Math.floor(until / ms) + 1 }, (_, i) => [i * ms, action]);

test('a held direction repeats after 360 ms and then every 150 ms; a held button acts once', () => {
  const rows = [
    ['right polled every 30 ms', every(30, 700, 'right'), [0, 360, 510, 660]],
    [
      'right polled every 60 ms acts at the first poll past each repeat time',
      every(60, 900, 'right'),
      [0, 360, 540, 720, 900],
    ],
    ['held a', every(60, 900, 'a'), [0]],
    ['held b', every(60, 900, 'b'), [0]],
    ['held bumper', every(60, 900, 'rb'), [0]],
    [
      'a released and pressed again acts again',
      [
        [0, 'a'],
        [60, null],
        [120, 'a'],
      ],
      [0, 120],
    ],
    [
      'a new direction acts at once and starts its own first repeat',
      [
        [0, 'right'],
        [60, 'down'],
        [360, 'down'],
        [420, 'down'],
      ],
      [0, 60, 420],
    ],
    [
      'a release between presses starts the first repeat again',
      [
        [0, 'left'],
        [360, 'left'],
        [420, null],
        [480, 'left'],
        [780, 'left'],
        [840, 'left'],
      ],
      [0, 360, 480, 840],
    ],
  ];
  for (const [name, polls, want] of rows) assert.deepEqual(fires(polls), want, name);
});
