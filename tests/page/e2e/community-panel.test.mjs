// The community panel on a scripted community service.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, artifact } from '../harness.mjs';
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
