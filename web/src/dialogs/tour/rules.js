// The first-run tour's choices apart from the document: what it starts from, what its last
// button says, and what finishing it writes.
import { SHELVES, COMPASS_TIMES } from '../../player/rules.js';
import { timeChoices } from '../../player/home/rules.js';
import { sceneList, shownIndex } from '../../shell/periods.js';

export const STEPS = 5;

// The pending choices when the tour opens, from the preferences, the Compass and Home layout
// preferences and the stored "checkInstalled" (null when it was never stored).
export function pendingChoices(prefs, compass, layout, checkInstalled) {
  return {
    auto: Boolean(prefs.autoTheme),
    scene: shownIndex(sceneList, prefs.scene),
    minutes: Number.isFinite(compass.minutes) ? compass.minutes : 0,
    rule: typeof compass.rule === 'string' && compass.rule ? compass.rule : 'Balanced',
    shelf: SHELVES.includes(layout.shelf) ? layout.shelf : SHELVES[0],
    scan: checkInstalled === true,
  };
}

// The minutes offered on the Compass step: the fixed ones and the pending one.
export const minuteChoices = (minutes) => timeChoices(COMPASS_TIMES, minutes);

export const finishKey = (start) => (start === 'scan' || start === 'pick' ? start : 'later');

// What finishing applies: copies of the stored Compass and Home layout preferences with the
// pending choices in them, and the two scenery fields.
export function finishedChoices(pending, compass, layout) {
  return {
    theme: { autoTheme: pending.auto, scene: pending.scene },
    compass: { ...compass, minutes: pending.minutes, rule: pending.rule },
    homeLayout: { ...layout, shelf: pending.shelf },
  };
}
