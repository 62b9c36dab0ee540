// The delivery settings dialog (drive, speed limit, hours, automatic updates) and the choices
// it shares with the toolbar's bandwidth list.
import { downloadTexts } from './texts.js';
import { driveLetters, LIMITS } from './rules.js';

const two = (n) => String(n).padStart(2, '0');

export const limitOptions = () =>
  LIMITS.map((n) => [n, n === 0 ? downloadTexts.unlimited : `${n}${downloadTexts.mibs}`]);

const driveOptions = (ctx) => [
  ['', downloadTexts.appData],
  ...driveLetters(ctx.state.session.drives, ctx.delivery.drive).map((l) => [l, `${l}${downloadTexts.libraryFolder}`]),
];

const hourOptions = () => Array.from({ length: 24 }, (_, h) => [h, `${two(h)}:00`]);

function labelled(ctx, text, el) {
  const l = ctx.node('label', 'deliveryField');
  l.append(ctx.node('span', '', text), el);
  return l;
}

export function deliverySettings(ctx) {
  const { delivery, select, wrap } = ctx;
  ctx.popup(downloadTexts.deliveryTitle);
  const drive = select(downloadTexts.installOn, driveOptions(ctx), delivery.drive, () => {});
  const limit = select(downloadTexts.speedLimit, limitOptions(), delivery.limit, () => {});
  const start = select(downloadTexts.startFrom, hourOptions(), delivery.start, () => {});
  const end = select(downloadTexts.until, hourOptions(), delivery.end, () => {});
  const auto = select(
    downloadTexts.installUpdates,
    [
      [0, downloadTexts.askFirst],
      [1, downloadTexts.automatically],
    ],
    delivery.auto ? 1 : 0,
    () => {},
  );
  const saved = () => {
    ctx.saveDelivery({
      drive: drive.value,
      limit: Number(limit.value),
      start: Number(start.value),
      end: Number(end.value),
      auto: auto.value === '1',
    });
    ctx.hide();
    ctx.render();
    ctx.runQueue();
  };
  ctx.panel.append(
    wrap(
      'stack deliveryForm',
      labelled(ctx, downloadTexts.installOn, drive),
      labelled(ctx, downloadTexts.speedLimit, limit),
      wrap(
        'pair deliveryHours',
        labelled(ctx, downloadTexts.startFrom, start),
        labelled(ctx, downloadTexts.until, end),
      ),
      labelled(ctx, downloadTexts.installUpdates, auto),
    ),
    ctx.node('small', 'muted', downloadTexts.deliveryHelp),
    wrap('pair end', ctx.btn(downloadTexts.save, saved, 'main')),
  );
}
