// The community panel on a scripted community service.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { closeBrowser, artifact, WEB } from '../harness.mjs';
import { withCommunity, person } from './community-fake.mjs';

after(closeBrowser);

const me = person(1, 'Mira Vale', { presence: 'online' });
const home = (more = {}) => ({
  me,
  profile: {
    name: 'Mira Vale',
    bio: 'Harbour walker.',
    showcase: 'Moss Harbour 100%',
    color: 'Rose',
    requests: true,
    public: true,
    online: true,
    awards: false,
  },
  friends: [
    person(2, 'Tarn Eddy', { presence: 'playing Moss Harbour' }),
    person(3, 'Ada Quill', { presence: 'online' }),
    person(4, 'Bo Finch', { presence: 'offline', unread: 2 }),
  ],
  incoming: [person(5, 'Cleo Marsh')],
  outgoing: [],
  blocked: [],
  groups: [{ id: 9, name: 'Harbour crew', owner: 1 }],
  invites: [],
  unread: 2,
  ...more,
});

const tiles = (page) =>
  page.$$eval('.qcBody > .qcTile', (ts) =>
    ts.map((t) => [t.querySelector('.qcName strong').textContent, t.querySelector('.qcName small').textContent]),
  );

test('Friends: in game first, then online and offline, each with its presence and player number', async (t) => {
  const community = { home: { value: home() }, notifications: { value: { items: [] } } };
  await withCommunity(t, { community }, async (c) => {
    await c.open('Friends');
    assert.deepEqual(await tiles(c.page), [
      ['Tarn Eddy', 'In game · Moss Harbour · QN-000002'],
      ['Ada Quill', 'Online · QN-000003'],
      ['Bo Finch', 'Offline · QN-000004'],
    ]);
    const side = await c.page.$$eval('.qcNav button', (bs) =>
      bs.map((b) => [b.dataset.page, b.querySelector('.qcBadge')?.textContent ?? '']),
    );
    assert.deepEqual(side, [
      ['Activity feed', ''],
      ['Notifications', ''],
      ['Friends', '2'],
      ['Requests', '1'],
      ['Groups', ''],
      ['Game hubs', ''],
      ['My profile', ''],
    ]);
    assert.equal(await c.page.getAttribute('#modal', 'aria-label'), 'Friends and community');
    assert.deepEqual(
      (await c.sent()).map((p) => p.op),
      ['home', 'notifications'],
    );
  });
});

const NOW = Date.UTC(2026, 11, 31, 12, 0, 0);
const seconds = (minutesAgo) => Math.floor((NOW - minutesAgo * 60000) / 1000);
const msg = (id, by, body, minutesAgo, more = {}) => ({ id, by, body, stamp: seconds(minutesAgo), ...more });
const tarn = { id: 2, name: 'Tarn Eddy' };
const mira = { id: 1, name: 'Mira Vale' };
const base = () => ({ home: { value: home() }, notifications: { value: { items: [] } } });

async function openTarn(c) {
  await c.open('Friends');
  await c.page.click('.qcTile:has-text("Tarn Eddy") button:has-text("Message")');
  await c.waitTitle('Tarn Eddy');
  await c.idle();
}

const messages = (page) =>
  page.$$eval('.qcMessages > *', (els) =>
    els.map((e) =>
      e.classList.contains('qcDivider')
        ? '--'
        : `${e.classList.contains('mine') ? '>' : '<'} ${e.querySelector('p').textContent}`,
    ),
  );

test('a second click while an action runs is dropped, not queued', async (t) => {
  await withCommunity(t, { community: { ...base(), request: { hold: true } } }, async (c) => {
    await c.open('Friends');
    await c.page.fill('input[aria-label="Search username or Quarn ID (QN-000001)"]', 'qn 000042');
    await c.page.press('input[aria-label="Search username or Quarn ID (QN-000001)"]', 'Enter');
    await c.page.waitForSelector('.qcResults .qcTile');
    assert.deepEqual(await c.page.$$eval('.qcResults .qcTile strong', (s) => s.map((x) => x.textContent)), [
      'Player QN-000042',
    ]);
    const add = c.page.locator('.qcResults button:has-text("Add friend")');
    await add.click();
    await add.click();
    await c.page.click('.qcNav button[data-page="Groups"]');
    assert.deepEqual(await c.heldOps(), ['request']);
    assert.deepEqual(await c.sent('request'), [{ op: 'request', peer: 42, quarn_id: 'QN-000042' }]);
    await c.releaseOp(0, { value: {} });
    await c.waitTitle('Requests');
    const ops = (await c.sent()).map((p) => p.op);
    assert.deepEqual(ops, ['home', 'notifications', 'search', 'request', 'home']);
  });
});

test('a late answer after the panel closed draws nothing, and nothing is sent after the close', async (t) => {
  const community = { ...base(), home: [{ hold: true }, { value: home({ me: person(1, 'Second Mira') }) }] };
  community.home.push({ value: home() });
  await withCommunity(t, { community, time: NOW - 60000 }, async (c) => {
    await c.page.click('#people');
    await c.page.waitForFunction(() => window.__qc.heldOps().includes('home'));
    await c.page.keyboard.press('Escape');
    await c.open();
    await c.waitTitle('Friends');
    const before = (await c.sent()).length;
    await c.releaseOp(0, { value: home({ me: person(1, 'First Mira'), profile: { name: 'First Mira' } }) });
    await c.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
    assert.equal(await c.page.textContent('.qcSide .qcName strong'), 'Mira Vale');
    assert.equal(await c.title(), 'Friends');
    assert.equal((await c.sent()).length, before);

    // A conversation's refresh answered after the close: no redraw, and the timers stop.
    await c.page.click('.qcTile:has-text("Tarn Eddy") button:has-text("Message")');
    await c.waitTitle('Tarn Eddy');
    await c.reply('thread', { hold: true });
    await c.page.clock.runFor(8500);
    await c.page.waitForFunction(() => window.__qc.heldOps().includes('thread'));
    await c.page.keyboard.press('Escape');
    const closed = (await c.sent()).length;
    const held = (await c.heldOps()).indexOf('thread');
    await c.releaseOp(held, { value: { items: [msg(5, tarn, 'late', 0)] } });
    await c.page.clock.runFor(9000 * 3);
    const after = (await c.sent()).slice(closed).map((p) => p.op);
    assert.deepEqual(
      after.filter((op) => op !== 'notifications' && op !== 'presence'),
      [],
    );
    assert.equal(await c.page.$('.qcShell'), null);
  });
});

test('notifications open the page they are about', async (t) => {
  const items = [
    {
      id: 1,
      kind: 'friend_request',
      title: 'Friend request',
      body: 'Cleo Marsh wants to be friends',
      peer: 5,
      unread: true,
    },
    { id: 2, kind: 'message', title: 'New message', body: 'Tarn wrote', peer: 2, unread: true },
    { id: 3, kind: 'message', title: 'Message request', body: 'A stranger wrote', peer: 7 },
    { id: 4, kind: 'reply', title: 'Reply in Moss Harbour', body: 'x', game: 12, peer: 3, read: true },
    { id: 5, kind: 'group_post', title: '', body: 'In Harbour crew', group: 9, read: true },
    { id: 6, kind: 'like', title: 'Ada liked your post', body: '', by: { id: 3, name: 'Ada Quill' }, read: true },
    { id: 7, kind: '', body: 'Welcome', read: true },
  ];
  const community = {
    ...base(),
    notifications: { value: { items, unread: 3 } },
    person: { value: { card: person(3, 'Ada Quill') } },
    forum: { value: { items: [] } },
  };
  await withCommunity(t, { community, games: [{ id: 12, title: 'Moss Harbour' }] }, async (c) => {
    await c.open('Friends');
    assert.equal(await c.page.textContent('.qcNav button[data-page="Notifications"] .qcBadge'), '3');
    assert.equal(await c.page.textContent('.qcCaught'), '3 unread updates');
    assert.equal(await c.page.textContent('#people .socialBadge'), '3');
    const goes = ['Requests', 'Tarn Eddy', 'Friends', 'Moss Harbour', 'Groups', 'Ada Quill', 'Activity feed'];
    for (let i = 0; i < items.length; i++) {
      await c.page.click('.qcNav button[data-page="Notifications"]');
      await c.waitTitle('Notifications');
      await c.idle();
      if (i === 0) {
        const shown = await c.page.$$eval('.qcBody > .qcTile', (ts) =>
          ts.map((t) => [
            t.className,
            t.querySelector('strong').textContent,
            t.querySelector('.qcBadge')?.textContent ?? '',
          ]),
        );
        assert.deepEqual(
          shown.map((s) => s[1]),
          [
            'Friend request',
            'New message',
            'Message request',
            'Reply in Moss Harbour',
            'Group post',
            'Ada liked your post',
            'Update',
          ],
        );
        assert.deepEqual(
          shown.map((s) => s[2]),
          ['1', '1', '1', '', '', '', ''],
        );
        assert.equal(shown[0][0], 'qcTile qcUnread');
        assert.equal(shown[3][0], 'qcTile');
      }
      await c.page.locator('.qcBody > .qcTile').nth(i).locator('button:has-text("Open")').click();
      await c.waitTitle(goes[i]);
      await c.idle();
    }
    // Mark all read: every entry read, the count gone.
    await c.page.click('.qcNav button[data-page="Notifications"]');
    await c.waitTitle('Notifications');
    await c.page.click('.qcHead button:has-text("Mark all read")');
    await c.page.waitForFunction(() => !document.querySelector('.qcBody .qcUnread'));
    assert.equal(await c.page.$('.qcHead button:has-text("Mark all read")'), null);
    // Bo Finch's two messages and Cleo's request still show their badges.
    assert.equal(await c.page.textContent('.qcCaught'), '3 unread updates');
    assert.equal(await c.page.$('#people .socialBadge'), null);
    assert.equal((await c.sent('notifications_read')).length, 1);
  });
});

test('the New messages divider, the seen mark, and a refresh that changes nothing', async (t) => {
  const first = [
    msg(14, tarn, 'See you at the docks?', 2),
    msg(13, tarn, 'New route found', 5),
    msg(12, mira, 'Sounds good', 30),
    msg(11, tarn, 'Hey!', 60),
  ];
  const community = { ...base(), thread: { value: { items: first } } };
  // Held clock: the ages shown are the ones the messages were given, however slow the run.
  await withCommunity(t, { community, time: NOW - 60000, paused: true, storage: { 'dm-seen-1-2': 11 } }, async (c) => {
    await openTarn(c);
    assert.deepEqual(await messages(c.page), [
      '< Hey!',
      '> Sounds good',
      '--',
      '< New route found',
      '< See you at the docks?',
    ]);
    assert.equal(await c.page.evaluate(() => localStorage.getItem('qn-dm-seen-1-2')), '14');
    await c.page.screenshot({ path: artifact('community-conversation.png') });
    const bubbles = await c.page.$$eval('.qcBubble', (bs) =>
      bs.map((b) => [
        b.querySelector('strong').textContent,
        b.querySelector('.qcWhen').textContent,
        [...b.querySelectorAll('button')].map((x) => x.textContent).join(','),
      ]),
    );
    assert.deepEqual(bubbles[1], ['Mira Vale', '29m ago', 'Delete']);
    assert.deepEqual(bubbles[2], ['Tarn Eddy', '4m ago', 'Report']);

    // Unchanged ids: the list is not drawn again.
    await c.page.evaluate(() => (document.querySelector('.qcBubble').dataset.kept = 'yes'));
    await c.page.clock.runFor(8500);
    await c.page.waitForFunction(() => window.__qc.log.filter((p) => p.op === 'thread').length === 2);
    await c.idle();
    assert.equal(await c.page.getAttribute('.qcBubble', 'data-kept'), 'yes');

    // A new message redraws; the divider stays where this opening put it.
    await c.reply('thread', { value: { items: [msg(15, tarn, 'Hello?', 0), ...first] } });
    await c.page.clock.runFor(8500);
    await c.page.waitForFunction(() => document.querySelectorAll('.qcBubble').length === 5);
    assert.deepEqual((await messages(c.page)).slice(2), [
      '--',
      '< New route found',
      '< See you at the docks?',
      '< Hello?',
    ]);
    assert.equal(await c.page.evaluate(() => localStorage.getItem('qn-dm-seen-1-2')), '15');

    // Opened again, everything has been seen: no divider.
    await c.page.click('.qcHead button:has-text("Friends")');
    await c.waitTitle('Friends');
    await c.page.click('.qcTile:has-text("Tarn Eddy") button:has-text("Message")');
    await c.waitTitle('Tarn Eddy');
    assert.equal(await c.page.$('.qcDivider'), null);
  });
});

test('a message typed while the previous one was sent stays in the composer', async (t) => {
  const community = { ...base(), thread: { value: { items: [] } }, message: { hold: true } };
  await withCommunity(t, { community }, async (c) => {
    await openTarn(c);
    assert.equal(await c.page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Write a message');
    assert.equal(
      await c.page.textContent('.qcMessages .qcEmpty'),
      'Say helloNo messages yet — your first one lands here.',
    );
    const composer = 'input[aria-label="Write a message"]';
    await c.page.fill(composer, '   ');
    await c.page.press(composer, 'Enter');
    await c.page.fill(composer, '  first one  ');
    await c.page.press(composer, 'Enter');
    await c.page.waitForFunction(() => window.__qc.heldOps().includes('message'));
    await c.page.fill(composer, 'second');
    await c.reply('thread', { value: { items: [msg(1, mira, 'first one', 0)] } });
    await c.releaseOp(0, { value: {} });
    await c.page.waitForSelector('.qcBubble');
    await c.idle();
    assert.equal(await c.page.inputValue(composer), 'second');
    assert.equal(await c.page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Write a message');
    await c.reply('message', { value: {} });
    await c.page.press(composer, 'Enter');
    await c.page.waitForFunction(() => window.__qc.log.filter((p) => p.op === 'message').length === 2);
    await c.idle();
    assert.equal(await c.page.inputValue(composer), '');
    assert.deepEqual(await c.sent('message'), [
      { op: 'message', peer: 2, body: 'first one' },
      { op: 'message', peer: 2, body: 'second' },
    ]);
  });
});

test('what other players wrote is shown as text, never as markup', async (t) => {
  const evil = '<img src=x onerror="window.__pwned=1">';
  const bad = (n) => `${evil}${n}`;
  const community = {
    ...base(),
    home: {
      value: home({
        friends: [person(2, bad('name'), { presence: bad('presence'), bio: bad('bio') })],
        groups: [{ id: 9, name: bad('group'), owner: 2 }],
        invites: [{ id: 10, name: bad('invite') }],
      }),
    },
    person: {
      value: {
        card: person(2, bad('name'), { bio: bad('bio'), showcase: bad('showcase') }),
        owned: [{ id: 5, title: bad('game') }],
        achievements: [bad('award')],
      },
    },
    thread: { value: { items: [msg(3, { id: 2, name: bad('author') }, bad('message'), 1)] } },
    feed: {
      value: {
        items: [
          { id: 8, by: { id: 2, name: bad('poster') }, body: bad('post'), kind: 'status' },
          { id: 9, parent: 8, by: { id: 2, name: 'x' }, body: bad('reply'), kind: 'reply' },
        ],
      },
    },
    room: { value: { members: [person(2, bad('member'))], items: [msg(4, { id: 2, name: 'x' }, bad('chat'), 1)] } },
  };
  await withCommunity(t, { community }, async (c) => {
    const seen = [];
    const look = async () => seen.push(await c.page.evaluate(() => document.querySelector('.qcShell').textContent));
    await c.open('Friends');
    await look();
    await c.page.click('.qcBody .qcTile button:has-text("Profile")');
    await c.waitTitle(bad('name'));
    await look();
    await c.page.click('.qcHead button:has-text("Friends")');
    await c.page.click('.qcBody .qcTile button:has-text("Message")');
    await c.waitTitle(bad('name'));
    await look();
    await c.page.click('.qcNav button[data-page="Activity feed"]');
    await c.waitTitle('Activity feed');
    await look();
    await c.page.click('.qcNav button[data-page="Requests"]');
    await c.waitTitle('Requests');
    await look();
    await c.page.click('.qcNav button[data-page="Groups"]');
    await c.waitTitle('Groups');
    await c.page.click('.qcBody .qcTile button:has-text("Open")');
    await c.waitTitle(bad('group'));
    await c.page.click('.qcMembers summary');
    await look();
    const text = seen.join('\n');
    for (const what of [
      'name',
      'presence',
      'bio',
      'showcase',
      'game',
      'award',
      'author',
      'message',
      'poster',
      'post',
      'reply',
      'invite',
      'group',
      'member',
      'chat',
    ]) {
      assert.ok(text.includes(bad(what)), what);
    }
    assert.equal(await c.page.evaluate(() => window.__pwned), undefined);
    assert.equal(await c.page.$('#modal img[src="x"]'), null);
  });
});

test('a failed opening leaves the body empty with the failure and Try again; a failed action keeps the page', async (t) => {
  const community = {
    ...base(),
    home: [{ error: 'Wait for the current store task to finish.' }, { value: home() }],
    accept: { value: { error: '' } },
    remove: { value: { error: 'That request is gone.' } },
  };
  await withCommunity(t, { community }, async (c) => {
    await c.page.click('#people');
    await c.page.waitForFunction(
      () => document.querySelector('.qcAlert') && !document.querySelector('.qcAlert').hidden,
    );
    assert.equal(await c.alert(), 'Wait for the current store task to finish.');
    assert.equal(await c.page.$eval('.qcBody', (b) => b.childElementCount), 0);
    assert.deepEqual(await c.page.$$eval('.qcSide button', (bs) => bs.map((b) => b.textContent)), ['Try again']);
    await c.page.click('.qcSide button:has-text("Try again")');
    await c.waitTitle('Friends');
    assert.equal(await c.alert(), null);

    await c.page.click('.qcNav button[data-page="Requests"]');
    await c.waitTitle('Requests');
    await c.page.click('.qcTile:has-text("Cleo Marsh") button:has-text("Accept")');
    await c.page.waitForFunction(() => !document.querySelector('.qcAlert').hidden);
    assert.equal(await c.alert(), 'Community unavailable');
    await c.page.click('.qcTile:has-text("Cleo Marsh") button:has-text("Decline")');
    await c.page.waitForFunction(() => document.querySelector('.qcAlert').textContent === 'That request is gone.');
    assert.equal(await c.title(), 'Requests');
    assert.deepEqual(await c.sent('remove'), [{ op: 'remove', peer: 5 }]);
  });
});

test('the people button asks for an account first; the Quarn ID copies; avatars fall back to initials', async (t) => {
  const community = {
    ...base(),
    home: {
      value: home({
        friends: [
          person(2, 'Tarn Eddy', { avatar_url: 'https://brackenholt.example/avatars/broken.png' }),
          person(4, 'Bo Finch', { avatar_url: 'https://www.brackenholt.example/avatars/bo.png', presence: 'away' }),
          person(3, 'ada quill', { avatar_url: 'http://brackenholt.example/a.png', color: 'Violet', presence: '' }),
        ],
      }),
    },
  };
  const png = readFileSync(join(WEB, 'scenes', 'summit.png'));
  // A picture that does not decode fails like a missing one, without a console error.
  const beforeLoad = (context) =>
    context.route(/brackenholt\.example\/avatars\//, (route) =>
      route.request().url().endsWith('/bo.png')
        ? route.fulfill({ status: 200, contentType: 'image/png', body: png })
        : route.fulfill({ status: 200, contentType: 'image/png', body: 'not a picture' }),
    );
  await withCommunity(t, { community, time: NOW - 60000, beforeLoad }, async (c) => {
    await c.open('Friends');
    await c.page.waitForFunction(() => document.querySelectorAll('.qcBody .qcAvatar .qcIcon').length === 2);
    await c.page.waitForFunction(() => document.querySelector('.qcBody .qcAvatarImg')?.naturalWidth > 0);
    const avatars = await c.page.$$eval('.qcBody .qcTile .qcAvatar', (as) =>
      as.map((a) => [
        a.querySelector('.qcIcon')?.textContent ?? a.querySelector('img').getAttribute('src'),
        a.querySelector('.qcIcon')?.dataset.tone ?? '',
        a.querySelector('.qcDot')?.title ?? null,
      ]),
    );
    assert.deepEqual(avatars, [
      ['TE', 'Sky', 'Online'],
      ['https://www.brackenholt.example/avatars/bo.png', '', 'Away'],
      ['AQ', 'Violet', null],
    ]);
    const copy = '.qcSide .qcQuarnId';
    assert.equal(await c.page.getAttribute(copy, 'aria-label'), 'Copy Quarn ID QN-000001');
    // The copy mark is drawn from the icon set: no font here has a glyph for a copy sign.
    const mark = (s) => {
      const b = document.querySelector(s);
      return [b.textContent, b.querySelectorAll('i[aria-hidden="true"] svg path[d]').length];
    };
    assert.deepEqual(await c.page.evaluate(mark, copy), ['QN-000001', 1]);
    assert.equal((await c.page.textContent('.qcShell')).includes('\u29c9'), false);
    await c.page.click(copy);
    await c.idle();
    const [after, icons] = await c.page.evaluate(mark, copy);
    assert.ok(['Copied QN-000001', 'QN-000001'].includes(after), after);
    assert.equal(icons, 1);
    await c.page.clock.runFor(1600);
    assert.deepEqual(await c.page.evaluate(mark, copy), ['QN-000001', 1]);

    // Signed out, the people button opens the account dialog instead.
    await c.page.keyboard.press('Escape');
    await c.answer('action', { value: { connected: false, games: [] } });
    await c.page.click('#account');
    await c.page.click('#panel button:has-text("Disconnect")');
    await c.page.click('#panel button.danger');
    await c.page.waitForFunction(() => !document.querySelector('#account .initial'));
    const before = (await c.sent()).length;
    await c.page.click('#people');
    assert.equal(await c.page.textContent('#panel h2'), 'Connect account');
    assert.equal(await c.page.$('.qcShell'), null);
    assert.equal((await c.sent()).length, before);
  });
});

test('the side column and the Friends header count the same requests, and nothing is caught up beside a badge', async (t) => {
  // [friends, received requests, invitations, the line under the entries]
  const cases = [
    [[person(2, 'Tarn Eddy', { unread: 3 })], [], [], '3 unread updates'],
    [[person(2, 'Tarn Eddy')], [person(5, 'Cleo Marsh')], [{ id: 11, name: 'Anglers' }], '2 unread updates'],
    [[person(2, 'Tarn Eddy')], [], [], 'You are all caught up'],
  ];
  for (const [friends, incoming, invites, line] of cases) {
    const community = {
      home: { value: home({ friends, incoming, invites, unread: 0 }) },
      notifications: { value: { items: [{ id: 1, kind: 'like', title: 'Ada liked your post', read: true }] } },
    };
    await withCommunity(t, { community }, async (c) => {
      await c.open('Friends');
      await c.idle();
      const requests = incoming.length + invites.length;
      const badge = await c.page.$('.qcNav button[data-page="Requests"] .qcBadge');
      assert.equal(badge ? await badge.textContent() : '', requests ? String(requests) : '');
      assert.equal(await c.page.textContent('.qcHead button:has-text("Requests")'), `Requests · ${requests}`);
      assert.equal(await c.page.$('.qcNav button[data-page="Notifications"] .qcBadge'), null);
      assert.equal(await c.page.textContent('.qcCaught'), line);
    });
  }
});
