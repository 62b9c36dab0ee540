// The services of the tools and views still to come, each under the name its callers use and
// with the arguments they pass. A placeholder keeps its callers working (nothing opens, nothing
// is drawn, nothing is known); the real module takes its place in main.js and no caller changes.

const noop = () => {};
const none = () => false;

export function createPlugs() {
  return {
    tour: { open: noop, skip: noop, active: none },
    couch: { open: noop, close: noop, draw: noop, step: noop, shown: none },
    // No comparison to open yet, so the store offers no Compare button.
    compare: { open: null, close: noop, active: none, draw: noop },
    community: { openCommunity: noop },
    support: { openSupport: noop, focusSearch: noop },
  };
}
