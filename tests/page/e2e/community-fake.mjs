// A scripted community service for page tests on the fake bridge: the command `support` with
// `community` set is answered by operation (`op`) from a table, held answers are released by the
// test, and every payload is logged. Other commands go on to the harness's bridge.
// The panel's steps (its title, its busy mark, its alert, the side column) serve the tests on
// the driver too.
import { openPage } from '../harness.mjs';

export const CODE = '0123456789abcdef0123456789ABCDEF01234567';

// Runs in the page before its script, around the harness's bridge whichever is installed first.
function communityFake(config) {
  const fake = { log: [], held: [], answers: config.answers };
  window.__qc = fake;
  fake.release = (index, reply) => {
    const call = fake.held[index];
    if (!call || call.done) throw new Error(`no held community call ${index}`);
    call.done = true;
    if (reply && reply.error !== undefined) call.rej(reply.error);
    else call.res(reply ? reply.value : null);
  };
  fake.heldOps = () => fake.held.map((h) => (h.done ? null : h.op));
  const wrapBridge = (bridge) => {
    const inner = bridge.core.invoke;
    bridge.core.invoke = (name, args) => {
      if (name !== 'support' || !args || args.community !== true) return inner(name, args);
      const payload = JSON.parse(JSON.stringify(args.payload));
      fake.log.push(payload);
      let reply = payload.op in fake.answers ? fake.answers[payload.op] : { value: {} };
      if (Array.isArray(reply)) reply = reply.length > 1 ? reply.shift() : reply[0];
      if (reply && reply.hold) return new Promise((res, rej) => fake.held.push({ op: payload.op, res, rej }));
      if (reply && reply.error !== undefined) return Promise.reject(reply.error);
      return Promise.resolve(reply ? reply.value : null);
    };
    return bridge;
  };
  if (window.quarnell) {
    wrapBridge(window.quarnell);
    return;
  }
  let bridge;
  Object.defineProperty(window, 'quarnell', {
    configurable: true,
    get: () => bridge,
    set: (v) => {
      bridge = wrapBridge(v);
    },
  });
}

// The panel's steps on a page, on the fake bridge or on the driver; `wait` is the waiting options
// for every step (the driver's tests wait longer).
export function panelSteps(wait) {
  const titleIs = (page, title) =>
    page.waitForFunction((x) => document.querySelector('.qcHead h2')?.textContent === x, title, wait);
  const idle = (page) => page.waitForFunction(() => !document.querySelector('.qcShell[aria-busy]'), null, wait);
  const alertText = (page) =>
    page.evaluate(() => {
      const a = document.querySelector('.qcAlert');
      return a && !a.hidden ? a.textContent : null;
    });
  // Opens the panel from the people button and waits for its first page.
  async function openPanel(page, title) {
    await page.click('#people');
    await page.waitForSelector('#modal.quarnPeople .qcShell');
    await titleIs(page, title);
    await idle(page);
  }
  // Goes to an entry of the side column.
  async function side(page, entry) {
    await page.click(`.qcNav button[data-page="${entry}"]`);
    await titleIs(page, entry);
    await idle(page);
  }
  return { titleIs, idle, alertText, openPanel, side };
}

export const session = (games = []) => ({ connected: true, name: 'Mira', staff: false, games });

// Opens the page with the community table, signs in and gives the helpers.
export async function openCommunityPage(t, { community = {}, games = [], storage = {}, ...options } = {}) {
  const h = await openPage(t, {
    ...options,
    storage: { prefs: { reduce: true }, tourComplete: true, ...storage },
    answers: { action: { value: session(games) }, ...(options.answers || {}) },
    beforeLoad: async (context) => {
      await context.addInitScript(communityFake, { answers: community });
      if (options.beforeLoad) await options.beforeLoad(context);
    },
  });
  await h.page.click('#account');
  await h.page.fill('#panel input[type="password"]', CODE);
  await h.page.click('#panel button:has-text("Connect")');
  await h.page.waitForFunction(() => document.querySelector('#account .initial'));
  const steps = panelSteps();
  const c = {
    ...h,
    sent: (op) => h.page.evaluate((o) => window.__qc.log.filter((p) => !o || p.op === o), op),
    reply: (op, reply) => h.page.evaluate(([o, r]) => (window.__qc.answers[o] = r), [op, reply]),
    heldOps: () => h.page.evaluate(() => window.__qc.heldOps()),
    releaseOp: (index, reply) => h.page.evaluate(([i, r]) => window.__qc.release(i, r), [index, reply]),
    // Opens the panel from the people button and waits for its first page.
    async open(title) {
      await h.page.click('#people');
      await h.page.waitForSelector('#modal.quarnPeople .qcShell');
      if (title) await c.waitTitle(title);
    },
    waitTitle: (title) => steps.titleIs(h.page, title),
    title: () => h.page.evaluate(() => document.querySelector('.qcHead h2')?.textContent ?? null),
    alert: () => steps.alertText(h.page),
    idle: () => steps.idle(h.page),
  };
  return c;
}

export async function withCommunity(t, options, body) {
  const c = await openCommunityPage(t, options);
  await body(c);
  await c.clean();
}

// A person as the service answers it.
export const person = (id, name, more = {}) => ({ id, name, color: 'Sky', presence: 'online', ...more });
