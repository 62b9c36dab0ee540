// Home: the overview widgets, the Compass card, the three shelves and the starter tiles, the
// Home layout dialog and the Compass dialog. It owns the "homeLayout" and "compass" objects:
// read once, then the live objects are the truth and each change writes the whole object back.
import { shelfOf } from './rules.js';
import { drawHome, renderHome } from './board.js';
import { layoutDialog } from './layout-dialog.js';
import { compassDialog, exclusionButton } from './compass-dialog.js';

const objectOf = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});

// services: the page kit ($, node, wrap, btn, glyph, icon, popup, panel, hide, select), read,
// save, clock, state (session, pins, recent, added, seconds, view), all, details, artwork and
// profile (the banner and icon art), label, ready, formatPlayed, recentFirst, player, browse
// (opens the library at a collection), pick, accountDialog, go, and journal, which draws the
// monthly journal (nothing until there is one).
// The views draw from one context: the services, the layout and compass objects, the shelf
// shown and the Compass card's pick.
export function createDashboard(services) {
  const { read, save, state, journal = () => {} } = services;
  const layout = objectOf(read('homeLayout', {}));
  const ctx = {
    ...services,
    log: services.player.log,
    layout,
    compass: objectOf(read('compass', {})),
    shelf: shelfOf(layout),
    pickIndex: 0,
    saveLayout: () => save('homeLayout', ctx.layout),
    saveCompass: () => save('compass', ctx.compass),
    redraw: () => {
      if (state.view === 'home') renderHome(ctx);
    },
    compassDialog: () => compassDialog(ctx),
  };

  return {
    home: () => drawHome(ctx),
    renderHome: () => renderHome(ctx),
    customize: () => layoutDialog(ctx),
    compassDialog: ctx.compassDialog,
    exclusionButton: (game) => exclusionButton(ctx, game),
    journal: (el, back) => journal(el, back),
    preferences: () => ({ homeLayout: ctx.layout, compass: ctx.compass }),
    restore(profile) {
      ctx.layout = objectOf(profile.homeLayout);
      ctx.compass = objectOf(profile.compass);
      ctx.shelf = shelfOf(ctx.layout);
      ctx.pickIndex = 0;
    },
  };
}
