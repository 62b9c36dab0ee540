// Every area of the page, one line each; the builder orders them by what they need, so this list
// is in no particular order. A new view is a folder with its area.js and one line here.
import { area as base } from './base/area.js';
import { area as shell } from './shell/area.js';
import { area as store } from './store/area.js';
import { area as library } from './library/area.js';
import { area as art } from './library/art/area.js';
import { area as local } from './library/local/area.js';
import { area as health } from './library/health/area.js';
import { area as importer } from './library/importer/area.js';
import { area as downloads } from './downloads/area.js';
import { area as player } from './player/area.js';
import { area as journal } from './player/journal/area.js';
import { area as home } from './player/home/area.js';
import { area as backups } from './backups/area.js';
import { area as update } from './update/area.js';
import { area as community } from './community/area.js';
import { area as voice } from './community/voice/area.js';
import { area as support } from './support/area.js';
import { area as palette } from './dialogs/palette/area.js';
import { area as settings } from './dialogs/settings/area.js';
import { area as tour } from './dialogs/tour/area.js';
import { area as couch } from './dialogs/couch/area.js';
import { area as compare } from './dialogs/compare/area.js';

export const areas = [
  base,
  shell,
  store,
  library,
  art,
  local,
  health,
  importer,
  downloads,
  player,
  journal,
  home,
  backups,
  update,
  community,
  voice,
  support,
  palette,
  settings,
  tour,
  couch,
  compare,
];
