// The Achievements tab: asks the store, then shows the score and one row per achievement.
import { libraryTexts } from './texts.js';
import { orderAchievements } from './rules.js';
import { failureText } from '../base/kit.js';
import { dayText } from '../base/dates.js';

export async function achievements(ctx, g, body) {
  const { node, wrap, btn, glyph, requests, owned } = ctx;
  const list = wrap('awardList', node('p', 'muted', libraryTexts.loadingAchievements));
  body.append(
    wrap(
      'pair awardHead',
      node('h2', '', libraryTexts.achievements),
      glyph('refresh', libraryTexts.refreshAchievements, () => {
        body.replaceChildren();
        achievements(ctx, g, body);
      }),
    ),
    list,
  );
  let answer;
  try {
    answer = await requests.achievements({ id: g.id });
  } catch (err) {
    if (!list.isConnected) return;
    list.replaceChildren(
      node('p', 'muted', failureText(err)),
      btn(
        libraryTexts.tryAgain,
        () => {
          body.replaceChildren();
          achievements(ctx, g, body);
        },
        '',
        'refresh',
      ),
    );
    return;
  }
  // The player may have moved on while the store answered.
  if (!list.isConnected || !owned(g)) return;
  const entries = Array.isArray(answer) ? answer : [];
  if (!entries.length) {
    list.replaceChildren(node('p', 'muted', libraryTexts.noAchievements));
    return;
  }
  list.replaceChildren(...achievementRows(ctx, entries));
}

// The score over all of them, then the earned ones and the progress towards the rest.
function achievementRows({ node, wrap, icon }, entries) {
  const done = entries.filter((a) => typeof a.unlockedAt === 'number' && a.unlockedAt > 0).length;
  const bar = node('progress');
  bar.max = entries.length;
  bar.value = done;
  bar.setAttribute('aria-label', libraryTexts.achievementsUnlocked);
  const score = wrap(
    'awardScore',
    icon('trophy'),
    node('strong', '', `${done} of ${entries.length}${libraryTexts.unlockedSuffix}`),
    bar,
  );
  const rows = orderAchievements(entries).map((a) => {
    const earned = typeof a.unlockedAt === 'number' && a.unlockedAt > 0;
    const row = wrap(`award${earned ? ' earned' : ''}`, icon(earned ? 'trophy' : 'lock'));
    const text = wrap('awardText', node('h3', '', a.title === undefined ? '' : a.title));
    if (a.description) text.append(node('p', 'muted', a.description));
    if (earned) text.append(node('small', 'muted', `${libraryTexts.unlockedPrefix}${dayText(a.unlockedAt * 1000)}`));
    else if (typeof a.target === 'number' && a.target > 1 && !a.hidden) {
      const p = node('progress');
      p.max = a.target;
      p.value = typeof a.value === 'number' ? a.value : 0;
      p.setAttribute('aria-label', String(a.title));
      text.append(p, node('small', 'muted', `${typeof a.value === 'number' ? a.value : 0} / ${a.target}`));
    } else text.append(node('small', 'muted', libraryTexts.locked));
    row.append(text);
    return row;
  });
  return [score, ...rows];
}
