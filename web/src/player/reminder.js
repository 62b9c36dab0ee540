// The break reminder: its dialog and the footer's countdown. ctx.alarm is the time it rings,
// 0 for none, -1 once it has rung and waits to be dismissed; it is saved as "alarm".
import { playerTexts } from './texts.js';
import { alarmState } from './activity-rules.js';

function setAlarm(ctx, value) {
  ctx.alarm = value;
  ctx.save('alarm', value);
  reminderTick(ctx);
}

export function timer(ctx) {
  const { node, btn, hide, notice, panel } = ctx;
  ctx.popup(playerTexts.breakReminder);
  const choices = ctx.wrap(
    'pair',
    ...playerTexts.breakChoices.map((n) =>
      btn(playerTexts.minutes(n), () => {
        setAlarm(ctx, ctx.now() + n * 60000);
        hide();
        notice(playerTexts.setFor(n));
      }),
    ),
  );
  panel.append(node('p', 'muted', playerTexts.breakText), choices);
  if (ctx.alarm !== 0) {
    panel.append(
      btn(
        ctx.alarm < 0 ? playerTexts.dismiss : playerTexts.cancel,
        () => {
          setAlarm(ctx, 0);
          hide();
          notice(playerTexts.cleared);
        },
        'link',
      ),
    );
  }
}

export function reminderTick(ctx) {
  const el = ctx.$('reminder');
  const at = alarmState(ctx.alarm, ctx.now());
  el.hidden = !at.shown;
  if (!at.shown) return el.replaceChildren();
  el.replaceChildren(ctx.icon('clock'), ctx.doc.createTextNode(at.due ? playerTexts.breakTime : at.text));
  if (!at.ring) return;
  ctx.alarm = -1;
  ctx.save('alarm', -1);
  ctx.fx.tone(550);
  ctx.notice(playerTexts.timeForBreak);
}
