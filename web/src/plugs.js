// The services of the tools and views still to come, each under the name its callers use and
// with the arguments they pass. A placeholder keeps its callers working (nothing opens, nothing
// is drawn, nothing is known); the real module takes its place in main.js and no caller changes.

const noop = () => {};

export function createPlugs() {
  return {
    community: { openCommunity: noop },
    support: { openSupport: noop, focusSearch: noop },
  };
}
