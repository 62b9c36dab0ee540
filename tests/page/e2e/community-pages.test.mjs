// The community panel's pages on a scripted community service: blocking and muting, the profile
// editor, players' profiles, groups and their chat, the game hubs and the web links.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from '../harness.mjs';
import { withCommunity, person } from './community-fake.mjs';

after(closeBrowser);

const me = person(1, 'Mira Vale');
const profile = {
  name: 'Mira Vale',
  bio: 'Harbour walker.',
  showcase: '',
  color: 'Rose',
  requests: true,
  public: false,
  online: true,
  awards: false,
};
const home = (more = {}) => ({
  me,
  profile,
  friends: [person(2, 'Tarn Eddy', { presence: 'playing Moss Harbour' }), person(3, 'Ada Quill')],
  incoming: [],
  outgoing: [person(6, 'Pip Lowe', { presence: '' })],
  blocked: [person(8, 'Grim Hollow', { presence: '' })],
  groups: [
    { id: 9, name: 'Harbour crew', owner: 1 },
    { id: 10, name: 'Night owls', owner: 3 },
  ],
  invites: [],
  ...more,
});
const base = (more = {}) => ({ home: { value: home() }, notifications: { value: { items: [] } }, ...more });
const games = [
  {
    id: 12,
    title: 'Moss Harbour',
    version: '1.0',
    sha256: 'ab'.repeat(32),
    installed: null,
    update: false,
    drive: null,
    running: false,
  },
  {
    id: 14,
    title: 'Quiet Isle',
    version: '1.0',
    sha256: 'cd'.repeat(32),
    installed: null,
    update: false,
    drive: null,
    running: false,
  },
];
const buttons = (page, scope) => page.$$eval(`${scope} button`, (bs) => bs.map((b) => b.textContent));

test('Block asks first and Cancel puts the row back; muting works while the service refuses it', async (t) => {
  const community = base({
    person: { value: { card: person(3, 'Ada Quill', { bio: 'Cartographer.' }) } },
    mute: { error: 'Mute is not available.' },
  });
  await withCommunity(t, { community }, async (c) => {
    await c.open('Friends');
    await c.page.click('.qcTile:has-text("Ada Quill") button:has-text("Profile")');
    await c.waitTitle('Ada Quill');
    const row = '.qcHero + .qcRow';
    assert.deepEqual(await buttons(c.page, row), ['Message', 'Remove friend', 'Mute', 'Report', 'Block']);
    await c.page.click(`${row} button:has-text("Block")`);
    assert.deepEqual(await buttons(c.page, row), ['Confirm block', 'Cancel']);
    assert.equal(await c.page.getAttribute(`${row} button:has-text("Confirm block")`, 'class'), 'qcWarn');
    await c.page.click(`${row} button:has-text("Cancel")`);
    assert.deepEqual(await buttons(c.page, row), ['Message', 'Remove friend', 'Mute', 'Report', 'Block']);
    assert.equal((await c.sent('block')).length, 0);

    await c.page.click(`${row} button:has-text("Mute")`);
    await c.page.waitForFunction(() => document.querySelector('.qcBody > .qcRow')?.textContent.includes('Unmute'));
    await c.idle();
    assert.equal(await c.alert(), 'Muted in this launcher. Manage notification privacy on the web community.');
    assert.equal(await c.page.evaluate(() => localStorage.getItem('qn-muted-1')), '[3]');
    assert.deepEqual(await c.sent('mute'), [{ op: 'mute', peer: 3 }]);
    await c.page.click('.qcNav button[data-page="Friends"]');
    await c.waitTitle('Friends');
    assert.equal(await c.page.textContent('.qcTile:has-text("Ada Quill") small.muted'), 'Muted');
    await c.page.click('.qcNav button[data-page="My profile"]');
    await c.waitTitle('My profile');
    await c.page.click('.qcTile:has-text("Ada Quill") button:has-text("Unmute")');
    await c.page.waitForFunction(() => !document.querySelector('.qcTile button')?.textContent.includes('Unmute'));
    await c.idle();
    assert.equal(await c.alert(), 'Unmuted.');
    assert.equal(await c.page.evaluate(() => localStorage.getItem('qn-muted-1')), '[]');

    // Confirmed, the block is sent and Friends shown.
    await c.page.click('.qcTile:has-text("Grim Hollow") button:has-text("Unblock")');
    await c.waitTitle('My profile');
    await c.idle();
    await c.page.click('.qcNav button[data-page="Friends"]');
    await c.waitTitle('Friends');
    await c.page.click('.qcTile:has-text("Ada Quill") button:has-text("Profile")');
    await c.waitTitle('Ada Quill');
    await c.page.click(`${row} button:has-text("Block")`);
    await c.page.click(`${row} button:has-text("Confirm block")`);
    await c.waitTitle('Friends');
    assert.deepEqual(await c.sent('block'), [{ op: 'block', peer: 3 }]);
    assert.deepEqual(await c.sent('unblock'), [{ op: 'unblock', peer: 8 }]);
  });
});

test('a player without a display name is kept on My profile, also from a game’s Community link', async (t) => {
  const unnamed = home({ profile: { ...profile, name: '' } });
  const community = base({
    home: [{ value: unnamed }, { value: unnamed }, { value: home() }],
    forum: { value: { items: [] } },
  });
  await withCommunity(t, { community, games }, async (c) => {
    await c.page.click('nav button[data-page="library"]');
    await c.page.click('.railGame[title^="Moss Harbour"]');
    await c.page.click('button:has-text("Community")');
    await c.waitTitle('My profile');
    assert.equal(await c.page.inputValue('input[aria-label="Display name"]'), '');
    await c.page.click('.qcNav button[data-page="Friends"]');
    await c.waitTitle('My profile');
    await c.idle();
    assert.equal((await c.sent('forum')).length, 0);
    await c.page.fill('input[aria-label="Display name"]', ' Mira ');
    await c.page.selectOption('select[aria-label="Avatar color"]', 'Gold');
    await c.page.check('label:has-text("Show bio and showcase") input');
    await c.page.click('button:has-text("Save profile")');
    await c.page.waitForFunction(() => window.__qc.log.filter((p) => p.op === 'home').length === 3);
    await c.idle();
    assert.deepEqual(await c.sent('profile'), [
      {
        op: 'profile',
        name: ' Mira ',
        bio: 'Harbour walker.',
        showcase: '',
        color: 'Gold',
        requests: true,
        public: true,
        online: true,
        awards: false,
      },
    ]);
    assert.equal(await c.title(), 'My profile');
    const chips = await c.page.$$eval('.qcChips .qcChip', (cs) => cs.map((x) => [x.tagName, x.textContent]));
    assert.deepEqual(chips, [
      ['BUTTON', 'Moss Harbour'],
      ['BUTTON', 'Quiet Isle'],
    ]);
    assert.deepEqual(await c.page.$$eval('.qcHero .qcStat', (s) => s.map((x) => x.textContent)), [
      '2Friends',
      '2Games owned',
      '2Groups',
    ]);
    // A chip opens the game, and closes the panel with the dialog.
    await c.page.click('.qcChips button:has-text("Quiet Isle")');
    await c.page.waitForFunction(() => !document.getElementById('modal').open);
    assert.equal(await c.page.$('.qcShell'), null);
  });
});

test('a player’s profile: its figures, games, achievements and the request state', async (t) => {
  const cards = {
    3: { card: person(3, 'Ada Quill', { bio: '', showcase: 'All maps' }) },
    6: {
      card: person(6, 'Pip Lowe'),
      friends_count: 4,
      owned: [12, { id: 99, title: 'Far Shore' }],
      achievements: ['First light', { title: 'Deep dive' }],
    },
    7: { card: person(7, 'Sly Fox', { staff: true }) },
  };
  const community = base({ person: { value: {} } });
  await withCommunity(t, { community, games }, async (c) => {
    await c.open('Friends');
    // The profile opens from a friend's tile; the others from the search of the panel's own lists.
    await c.reply('person', { value: cards[3] });
    await c.page.click('.qcTile:has-text("Ada Quill") button:has-text("Profile")');
    await c.waitTitle('Ada Quill');
    const hero = () =>
      c.page.evaluate(() => ({
        stats: [...document.querySelectorAll('.qcHero .qcStat')].map((x) => x.textContent),
        bio: document.querySelector('.qcHero .qcName p').textContent,
        text: document.querySelector('.qcBody').textContent,
      }));
    let h = await hero();
    assert.deepEqual(h.stats, ['—Friends', '—Games owned', '—Achievements']);
    assert.equal(h.bio, 'No bio shared.');
    assert.ok(h.text.includes('★ All maps'));
    assert.ok(h.text.includes('Owned games are not shared on this profile yet.'));
    await c.page.selectOption('select[aria-label="Game"]', '14');
    await c.page.click('button:has-text("View achievements")');
    await c.page.waitForFunction(() =>
      document.querySelector('.qcBody').textContent.includes('No achievements shared for this game.'),
    );
    assert.deepEqual(
      (await c.sent('person')).map((p) => [p.peer, p.game]),
      [
        [3, 0],
        [3, 14],
      ],
    );

    await c.reply('person', { value: cards[6] });
    await c.page.click('.qcNav button[data-page="Friends"]');
    await c.waitTitle('Friends');
    await c.page.fill('input[aria-label="Search username or Quarn ID (QN-000001)"]', 'pip');
    await c.page.click('.qcBody button:has-text("Search")');
    await c.page.click('.qcResults button:has-text("Profile")');
    await c.waitTitle('Pip Lowe');
    h = await hero();
    assert.deepEqual(h.stats, ['4Friends', '2Games owned', '2Achievements']);
    assert.deepEqual(await buttons(c.page, '.qcHero + .qcRow'), ['Mute', 'Report', 'Block']);
    assert.equal(await c.page.textContent('.qcHero + .qcRow small'), 'Request sent');
    const chips = await c.page.$$eval('.qcChips .qcChip', (cs) => cs.map((x) => [x.tagName, x.textContent]));
    assert.deepEqual(chips, [
      ['BUTTON', 'Moss Harbour'],
      ['SPAN', 'Far Shore'],
      ['SPAN', '★ First light'],
      ['SPAN', '★ Deep dive'],
    ]);
    assert.equal(await c.page.$('select[aria-label="Game"]'), null);

    // Anyone else: zero friends by default, and "Add friend" leads to Requests.
    await c.reply('person', { value: cards[7] });
    await c.page.click('.qcHead button:has-text("Friends")');
    await c.waitTitle('Friends');
    await c.page.fill('input[aria-label="Search username or Quarn ID (QN-000001)"]', '#7');
    await c.page.press('input[aria-label="Search username or Quarn ID (QN-000001)"]', 'Enter');
    await c.page.click('.qcResults button:has-text("View profile")');
    await c.waitTitle('Sly Fox');
    h = await hero();
    assert.deepEqual(h.stats, ['0Friends', '—Games owned', '—Achievements']);
    assert.equal(await c.page.textContent('.qcHero h3'), 'Sly Fox ✓');
    await c.page.click('.qcHero + .qcRow button:has-text("Add friend")');
    await c.waitTitle('Requests');
    assert.deepEqual(await c.sent('request'), [{ op: 'request', peer: 7 }]);
    assert.deepEqual(await c.sent('search'), [
      { op: 'search', q: 'pip', query: 'pip' },
      { op: 'search', q: '#7', query: '#7' },
    ]);
  });
});

test('a group chat: the owner removes, invites and closes the group; a member leaves it', async (t) => {
  const members = [person(1, 'Mira Vale'), person(2, 'Tarn Eddy'), person(3, 'Ada Quill')];
  const community = base({ room: { value: { members, items: [] } }, invite: { value: {} }, kick: { value: {} } });
  await withCommunity(t, { community }, async (c) => {
    await c.open('Friends');
    await c.page.click('.qcNav button[data-page="Groups"]');
    await c.waitTitle('Groups');
    assert.deepEqual(await c.page.$$eval('.qcBody > .qcTile .qcName', (ns) => ns.map((n) => n.textContent)), [
      'Harbour crewYou own this group',
      'Night owlsMember',
    ]);
    assert.ok(
      (await c.page.textContent('.qcBody')).includes(
        'Public groups will appear here when the web community update lands.',
      ),
    );
    await c.page.click('.qcTile:has-text("Harbour crew") button:has-text("Open")');
    await c.waitTitle('Harbour crew');
    await c.page.click('.qcMembers summary');
    assert.equal(await c.page.textContent('.qcMembers summary'), '3 members');
    const actions = await c.page.$$eval('.qcMembers .qcTile', (ts) =>
      ts.map((x) => x.querySelector('button').textContent),
    );
    assert.deepEqual(actions, ['Profile', 'Remove', 'Remove']);
    assert.equal(
      await c.page.getAttribute('input[aria-label="Message the group"]', 'placeholder'),
      'Message the group',
    );
    await c.page.selectOption('select[aria-label="Friend"]', '3');
    await c.page.click('.qcMembers button:has-text("Invite")');
    await c.page.waitForSelector('.qcMembers small:has-text("Invitation sent.")');
    assert.deepEqual(await c.sent('invite'), [{ op: 'invite', id: 9, peer: 3 }]);
    await c.page.click('.qcMembers .qcTile:has-text("Tarn Eddy") button:has-text("Remove")');
    await c.page.waitForFunction(() => window.__qc.log.filter((p) => p.op === 'room').length === 2);
    await c.idle();
    assert.deepEqual(await c.sent('kick'), [{ op: 'kick', id: 9, peer: 2 }]);
    await c.page.click('.qcMembers summary');
    await c.page.click('.qcMembers button:has-text("Close group")');
    await c.page.click('.qcMembers button:has-text("Confirm")');
    await c.waitTitle('Groups');
    assert.deepEqual(await c.sent('leave'), [{ op: 'leave', id: 9 }]);

    await c.page.click('.qcTile:has-text("Night owls") button:has-text("Open")');
    await c.waitTitle('Night owls');
    await c.page.click('.qcMembers summary');
    assert.deepEqual(
      await c.page.$$eval('.qcMembers .qcTile', (ts) => ts.map((x) => x.querySelector('button').textContent)),
      ['Profile', 'Profile', 'Profile'],
    );
    assert.equal(await c.page.$('select[aria-label="Friend"]'), null);
    assert.equal(await c.page.textContent('.qcMembers > .qcRow button'), 'Leave group');
    await c.page.fill('input[aria-label="Message the group"]', 'Anyone up tonight?');
    await c.page.click('.qcBody button:has-text("Send")');
    await c.page.waitForFunction(() => window.__qc.log.some((p) => p.op === 'say'));
    assert.deepEqual(await c.sent('say'), [{ op: 'say', id: 10, body: 'Anyone up tonight?' }]);

    // A room answer without its members fails the opening.
    await c.reply('room', { value: { items: [] } });
    await c.page.click('.qcHead button:has-text("Groups")');
    await c.waitTitle('Groups');
    await c.page.click('.qcTile:has-text("Night owls") button:has-text("Open")');
    await c.page.waitForFunction(() => !document.querySelector('.qcAlert').hidden);
    assert.equal(await c.alert(), 'Community unavailable');
    assert.equal(await c.title(), 'Groups');
  });
});

test('a game hub: post types by role, the filter, replies, and a lead deletes anything', async (t) => {
  const post = (id, kind, by, more = {}) => ({
    id,
    kind,
    by,
    body: `${kind} ${id}`,
    game: 12,
    created_at: `2026-12-${10 + id}T10:00:00Z`,
    ...more,
  });
  const tarn = { id: 2, name: 'Tarn Eddy' };
  const mira = { id: 1, name: 'Mira Vale' };
  const items = [
    post(1, 'review', tarn, { likes: 3, liked: true, comments: 1 }),
    post(2, 'guide', mira, { likes: 2 }),
    post(3, 'reply', tarn, { parent: 1 }),
    post(4, 'discussion', tarn),
  ];
  const community = base({
    trending: { value: { games: [{ id: 12, name: 'Moss Harbour', count: 3 }] } },
    forum: [{ value: { items, owner: true } }, { value: { items, owner: true, developer: true, lead: true } }],
    vote: { value: {} },
    discussion: { value: {} },
  });
  await withCommunity(t, { community, games }, async (c) => {
    await c.open('Friends');
    await c.page.click('.qcNav button[data-page="Game hubs"]');
    await c.waitTitle('Game hubs');
    assert.deepEqual(
      await c.page.$$eval('select[aria-label="Choose a game"] option', (os) => os.map((o) => [o.value, o.textContent])),
      [
        ['12', 'Moss Harbour'],
        ['14', 'Quiet Isle'],
      ],
    );
    await c.page.click('.qcTile button:has-text("3 posts →")');
    await c.waitTitle('Moss Harbour');
    await c.idle();
    assert.deepEqual(await c.page.$$eval('select[aria-label="Post type"] option', (os) => os.map((o) => o.value)), [
      'discussion',
      'guide',
      'review',
    ]);
    const posts = () =>
      c.page.$$eval('.qcList > .qcPost', (ps) =>
        ps.map((p) => ({
          head: p.querySelector('.qcName small').textContent,
          actions: [...p.querySelectorAll(':scope > p + .qcRow > *')].map((x) => x.textContent),
          replies: [...p.querySelectorAll('.qcPostReply')].map((r) =>
            [...r.querySelectorAll('button')].map((b) => b.textContent),
          ),
        })),
      );
    assert.deepEqual(await posts(), [
      { head: 'discussion · #4', actions: ['♡ Like', 'Comments', 'Profile', 'Report'], replies: [] },
      { head: 'guide · #2', actions: ['♥ 2', 'Comments', 'Delete'], replies: [] },
      { head: 'review · #1', actions: ['♥ Liked · 3', 'Comments · 1', 'Profile', 'Report'], replies: [['Report']] },
    ]);
    await c.page.selectOption('select[aria-label="Filter posts"]', 'review');
    assert.deepEqual(
      (await posts()).map((p) => p.head),
      ['review · #1'],
    );
    await c.page.selectOption('select[aria-label="Filter posts"]', 'news');
    assert.equal(await c.page.textContent('.qcList .qcEmpty'), 'No posts here yetStart the discussion above.');
    await c.page.selectOption('select[aria-label="Filter posts"]', 'All posts');

    // A like of a hub post is a vote; then the hub again, where this viewer is lead and developer.
    await c.page.click('.qcList > .qcPost:has-text("discussion 4") button:has-text("♡ Like")');
    await c.page.waitForFunction(() => window.__qc.log.filter((p) => p.op === 'forum').length === 2);
    await c.idle();
    assert.deepEqual(await c.sent('vote'), [{ op: 'vote', game: 12, id: 4 }]);
    assert.deepEqual(await c.page.$$eval('select[aria-label="Post type"] option', (os) => os.map((o) => o.value)), [
      'discussion',
      'guide',
      'review',
      'news',
      'event',
    ]);
    const lead = await posts();
    assert.ok(lead.every((p) => p.actions.includes('Delete')));
    assert.deepEqual(lead[2].replies, [['Report', 'Delete']]);
    await c.page.click('.qcPostReply button:has-text("Delete")');
    await c.page.click('.qcPostReply button:has-text("Confirm deletion")');
    await c.page.waitForFunction(() => window.__qc.log.some((p) => p.op === 'erase'));
    assert.deepEqual(await c.sent('erase'), [{ op: 'erase', id: 3 }]);
    await c.idle();

    await c.page.click('.qcCreate summary');
    await c.page.fill('textarea[aria-label="Write a public post"]', 'Best fishing spots?');
    await c.page.click('.qcCreate button:has-text("Publish")');
    await c.page.waitForFunction(() => window.__qc.log.some((p) => p.op === 'discussion'));
    assert.deepEqual(await c.sent('discussion'), [{ op: 'discussion', game: 12, body: 'Best fishing spots?' }]);
  });
});

test('the feed: sharing, likes and comments where the service has none yet', async (t) => {
  const items = [{ id: 5, kind: 'status', by: { id: 2, name: 'Tarn Eddy' }, body: 'Back at the harbour.' }];
  const community = base({
    feed: { value: { items } },
    status: { value: {} },
    like: { value: null },
    comment: { value: null },
  });
  await withCommunity(t, { community }, async (c) => {
    await c.open('Friends');
    await c.page.click('.qcNav button[data-page="Activity feed"]');
    await c.waitTitle('Activity feed');
    assert.equal(await c.page.textContent('.qcPost .qcName small'), '#5');
    await c.page.click('.qcPost button:has-text("♡ Like")');
    await c.page.waitForFunction(() => !document.querySelector('.qcAlert').hidden);
    assert.equal(await c.alert(), 'Likes arrive with the web community update.');
    await c.page.click('.qcPost button:has-text("Comments")');
    assert.equal(await c.page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Write a comment');
    await c.page.fill('input[aria-label="Write a comment"]', 'Welcome back');
    await c.page.click('.qcPost button:has-text("Post comment")');
    await c.page.waitForFunction(() => document.querySelector('.qcAlert').textContent.startsWith('Comments'));
    assert.equal(await c.alert(), 'Comments arrive with the web community update.');
    assert.deepEqual(await c.sent('comment'), [{ op: 'comment', id: 5, body: 'Welcome back' }]);
    await c.page.fill('input[aria-label="Share an update with friends"]', '   ');
    await c.page.press('input[aria-label="Share an update with friends"]', 'Enter');
    await c.page.fill('input[aria-label="Share an update with friends"]', ' Fishing today ');
    await c.page.press('input[aria-label="Share an update with friends"]', 'Enter');
    await c.page.waitForFunction(() => window.__qc.log.filter((p) => p.op === 'feed').length === 2);
    assert.deepEqual(await c.sent('status'), [{ op: 'status', body: ' Fishing today ' }]);
  });
});

test('web links open the store window, and the panel waits for it', async (t) => {
  const community = base({ thread: { value: { items: [], voice: true } } });
  await withCommunity(t, { community, games, answers: { store_panel: { hold: true } } }, async (c) => {
    await c.open('Friends');
    await c.page.click('.qcSide button:has-text("Web community & privacy ↗")');
    await c.page.click('.qcNav button[data-page="Groups"]');
    assert.equal(await c.title(), 'Friends');
    assert.deepEqual(
      (await c.calls('store_panel')).map((x) => x.args),
      [{ product: null, community: true }],
    );
    await c.release(0, { value: 'focused' });
    await c.idle();
    assert.equal(await c.notice(), 'Finish the open account window first.');

    // A friend's conversation: "Invite to play" with the library's games, and a row for the call.
    await c.page.click('.qcTile:has-text("Tarn Eddy") button:has-text("Message")');
    await c.waitTitle('Tarn Eddy');
    assert.equal(await c.page.textContent('.qcHead small'), 'DIRECT MESSAGES · IN GAME · MOSS HARBOUR');
    assert.notEqual(await c.page.$('.qcVoice'), null);
    await c.page.selectOption('select[aria-label="Invite to play"]', '14');
    await c.page.click('.qcBody button:has-text("Invite to play")');
    await c.page.waitForFunction(() => window.__qc.log.filter((p) => p.op === 'thread').length === 2);
    assert.deepEqual(await c.sent('playinvite'), [{ op: 'playinvite', peer: 2, game: 14 }]);
  });
});

test('a group’s page: with its detail the post goes to the group, without it to the chat', async (t) => {
  const detail = {
    group: { name: 'Harbour crew', description: 'Sailing at dusk', members: 12 },
    members: [person(1, 'Mira Vale'), person(2, 'Tarn Eddy')],
    items: [{ id: 30, kind: 'status', by: { id: 2, name: 'Tarn Eddy' }, body: 'Boat is ready.' }],
  };
  const community = base({
    group_detail: [{ value: detail }, { value: null }],
    group_post: { value: null },
    say: { value: {} },
  });
  await withCommunity(t, { community }, async (c) => {
    await c.open('Friends');
    await c.page.click('.qcNav button[data-page="Groups"]');
    await c.waitTitle('Groups');
    await c.page.click('.qcTile:has-text("Harbour crew") button:has-text("Details")');
    await c.waitTitle('Harbour crew');
    assert.equal(await c.page.textContent('.qcHead small'), 'GROUP  ·  #9');
    assert.equal(await c.page.textContent('.qcHero small'), 'Sailing at dusk · 2 members');
    assert.equal(await c.page.textContent('.qcHero .qcStat'), '2Members');
    assert.equal(await c.page.textContent('.qcPost p'), 'Boat is ready.');
    await c.page.fill('textarea[aria-label="Write to the group"]', 'Count me in');
    await c.page.click('.qcBody button:has-text("Post")');
    await c.page.waitForFunction(() => !document.querySelector('.qcAlert').hidden);
    assert.equal(await c.alert(), 'Group posts are not available yet — use group chat.');
    assert.deepEqual(await c.sent('group_post'), [{ op: 'group_post', id: 9, body: 'Count me in' }]);

    // Without a detail answer a member still posts: the text goes to the group's chat as typed.
    await c.page.click('.qcHead button:has-text("All groups")');
    await c.waitTitle('Groups');
    await c.page.click('.qcTile:has-text("Harbour crew") button:has-text("Details")');
    await c.page.waitForFunction(
      () => document.querySelector('.qcHero small')?.textContent === 'Invite-only group chat',
    );
    assert.equal(await c.page.textContent('.qcHero .qcStat'), '—Members');
    assert.ok(
      (await c.page.textContent('.qcBody')).includes(
        'Chat messages live in Open chat. Public group posts will show here.',
      ),
    );
    await c.page.fill('textarea[aria-label="Write to the group"]', ' Count me in ');
    await c.page.click('.qcBody button:has-text("Post")');
    await c.page.waitForFunction(() => window.__qc.log.some((p) => p.op === 'say'));
    assert.deepEqual(await c.sent('say'), [{ op: 'say', id: 9, body: ' Count me in ' }]);
  });
});

test('public groups: their chat is headed as public, one member reads as one, and a joined-up Discover says so', async (t) => {
  const groups = [
    { id: 9, name: 'Harbour crew', owner: 1 },
    { id: 11, name: 'Anglers', owner: 3 },
  ];
  const community = base({
    home: { value: home({ groups }) },
    groups: [
      { value: { items: [{ id: 11, name: 'Anglers', description: 'Lake days', members: 2 }] } },
      { value: { items: [{ id: 11 }, { id: 12, name: 'Night casts', description: 'After dark', members: 1 }] } },
    ],
    room: { value: { members: [person(1, 'Mira Vale')], items: [] } },
    group_detail: { value: { group: { name: 'Night casts', description: 'After dark' }, members: [person(4, 'Bo')] } },
  });
  await withCommunity(t, { community }, async (c) => {
    await c.open('Friends');
    await c.page.click('.qcNav button[data-page="Groups"]');
    await c.waitTitle('Groups');
    await c.idle();
    const text = await c.page.textContent('.qcBody');
    assert.ok(text.includes('No other public groups to join right now.'));
    assert.equal(text.includes('web community update'), false);

    // [group, heading of its chat]
    for (const [name, kicker] of [
      ['Anglers', 'PUBLIC GROUP'],
      ['Harbour crew', 'PRIVATE GROUP'],
    ]) {
      await c.page.click(`.qcTile:has-text("${name}") button:has-text("Open")`);
      await c.waitTitle(name);
      await c.idle();
      assert.equal(await c.page.textContent('.qcHead small'), kicker);
      assert.equal(await c.page.textContent('.qcMembers summary'), '1 member');
      await c.page.click('.qcHead button:has-text("Groups")');
      await c.waitTitle('Groups');
      await c.idle();
    }

    // The second groups answer offers one to join, with its single member.
    const discover = await c.page.$$eval('.qcBody > .qcTile .qcName', (ns) => ns.map((n) => n.textContent));
    assert.equal(discover.at(-1), 'Night castsAfter dark · 1 member');
    await c.page.click('.qcTile:has-text("Night casts") button:has-text("View")');
    await c.waitTitle('Night casts');
    assert.equal(await c.page.textContent('.qcHero small'), 'After dark · 1 member');
  });
});
