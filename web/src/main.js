// The page's one script: every area built once from the list, then the page starts.
import { areas } from './areas.js';
import { buildAreas } from './base/builder.js';

const page = buildAreas(areas, { doc: document, win: window });
page.startup.start();
