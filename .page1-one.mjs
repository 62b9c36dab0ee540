import { chromium } from 'playwright-core';
import fs from 'node:fs';
const n = process.argv[2];
const b = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const p = await b.newPage({ viewport: { width: 960, height: 480 } });
await p.setContent(`<body style="margin:0"><img src="data:image/png;base64,${fs.readFileSync(process.argv[3] || 'web/scenes/'+n+'.png').toString('base64')}" style="width:960px;height:480px;image-rendering:pixelated;display:block"></body>`);
await p.screenshot({ path: `/tmp/page1-${n}.png` });
await b.close();
