// The Home layout dialog: the default shelf, the three switches and the overview's widgets.
// Each change is saved and drawn at once.
import { SHELVES, DEFAULT_WIDGETS } from '../rules.js';
import { shelfOf, widgetsOf, layoutFlag, widgetEarlier, widgetRemoved, widgetAdded, widgetsOffered } from './rules.js';
import { homeTexts } from './texts.js';

function toggleSwitch(ctx, text, name, fallback) {
  const b = ctx.btn(
    text,
    () => {
      ctx.layout[name] = !layoutFlag(ctx.layout, name, fallback);
      ctx.saveLayout();
      b.setAttribute('aria-checked', String(ctx.layout[name]));
      ctx.redraw();
    },
    'setting',
  );
  b.setAttribute('role', 'switch');
  b.setAttribute('aria-checked', String(layoutFlag(ctx.layout, name, fallback)));
  b.append(ctx.node('span', 'toggle'));
  return b;
}

function widgetEditor(ctx, box) {
  const { node, wrap, btn, glyph } = ctx;
  const list = widgetsOf(ctx.layout);
  const change = (next) => {
    ctx.layout.widgets = next;
    ctx.saveLayout();
    ctx.redraw();
    widgetEditor(ctx, box);
  };
  const rows = list.map((name, i) => {
    const up = glyph('up', homeTexts.earlier(name), () => change(widgetEarlier(list, name)));
    up.disabled = i === 0;
    return wrap(
      'widgetRow',
      node('span', '', name),
      up,
      glyph('close', homeTexts.remove(name), () => change(widgetRemoved(list, name))),
    );
  });
  const offered = widgetsOffered(list).map((name) =>
    btn(name, () => change(widgetAdded(list, name)), 'widgetAdd', 'plus'),
  );
  box.replaceChildren(
    node('small', 'kicker', homeTexts.widgetsKicker(list.length)),
    ...rows,
    ...(offered.length ? [wrap('pair widgetOffer', ...offered)] : []),
    btn(homeTexts.restoreWidgets, () => change(DEFAULT_WIDGETS.slice()), 'link'),
  );
}

export function layoutDialog(ctx) {
  const { node, wrap, btn } = ctx;
  ctx.popup(homeTexts.homeLayout, 'homeLayout');
  const shelfSelect = ctx.select(homeTexts.defaultShelf, SHELVES, shelfOf(ctx.layout), (v) => {
    ctx.layout.shelf = v;
    ctx.shelf = v;
    ctx.saveLayout();
    ctx.redraw();
  });
  const switches = wrap(
    'settingList',
    toggleSwitch(ctx, homeTexts.compassSwitch, 'compass', true),
    toggleSwitch(ctx, homeTexts.overviewSwitch, 'overview', true),
    toggleSwitch(ctx, homeTexts.compactSwitch, 'compact', false),
  );
  const editor = wrap('widgetEditor');
  widgetEditor(ctx, editor);
  ctx.panel.append(
    node('small', 'kicker', homeTexts.defaultShelf),
    shelfSelect,
    switches,
    editor,
    node('p', 'muted', homeTexts.layoutNote),
    wrap(
      'pair',
      btn(homeTexts.tune, () => ctx.compassDialog(), '', 'compass'),
    ),
  );
}
