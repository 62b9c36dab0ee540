// Builds every area of the page once, each after the areas whose services it needs while it is
// being built; a service it only calls later is handed over as a stand-in that reaches the real
// service once that is built. So the list of areas can be in any order, and adding one is a line.
//
// An area is { name, needs: [...], uses: [...], gives: [...], build(services) }: `needs` are built
// first and handed as the real objects; `uses` are stand-ins (touching one before its giver is
// built throws, naming both); `build` returns an object with every service named in `gives`.
// `given` holds services that come from outside the page (the document, the window).
export function buildAreas(areas, given = {}) {
  const giver = new Map();
  for (const name of Object.keys(given)) giver.set(name, null);
  for (const area of areas) {
    for (const service of area.gives || []) {
      if (giver.has(service)) {
        const other = giver.get(service);
        throw new Error(`areas ${other ? other.name : 'outside'} and ${area.name} both give ${service}`);
      }
      giver.set(service, area);
    }
  }
  const providerOf = (area, service) => {
    if (!giver.has(service)) throw new Error(`area ${area.name} needs ${service}, which no area gives`);
    return giver.get(service);
  };
  for (const area of areas) for (const service of area.uses || []) providerOf(area, service);

  const services = { ...given };
  const built = new Set();
  const building = [];

  function stand(user, service) {
    const real = () => {
      if (!Object.prototype.hasOwnProperty.call(services, service)) {
        throw new Error(`area ${user} used ${service} before area ${giver.get(service).name} built it`);
      }
      return services[service];
    };
    return new Proxy(() => {}, {
      get: (_, key) => Reflect.get(real(), key),
      set: (_, key, value) => Reflect.set(real(), key, value),
      apply: (_, self, args) => Reflect.apply(real(), self, args),
      has: (_, key) => Reflect.has(real(), key),
      ownKeys: () => Reflect.ownKeys(real()),
      getOwnPropertyDescriptor: (_, key) => {
        const d = Reflect.getOwnPropertyDescriptor(real(), key);
        // The stand-in's own target is extensible; a fixed property could not be reported on it.
        if (d) d.configurable = true;
        return d;
      },
    });
  }

  function build(area) {
    if (built.has(area)) return;
    if (building.includes(area)) {
      const from = building[building.length - 1];
      const ring = [...building.slice(building.indexOf(area)), area].map((a) => a.name).join(' → ');
      throw new Error(`areas ${from.name} and ${area.name} need each other (${ring})`);
    }
    building.push(area);
    const handed = {};
    for (const service of area.uses || []) handed[service] = stand(area.name, service);
    for (const service of area.needs || []) {
      const provider = providerOf(area, service);
      if (provider) build(provider);
      handed[service] = services[service];
    }
    building.pop();
    const made = area.build(handed) || {};
    for (const service of area.gives || []) {
      if (!Object.prototype.hasOwnProperty.call(made, service)) {
        throw new Error(`area ${area.name} built no ${service}`);
      }
      services[service] = made[service];
    }
    built.add(area);
  }

  for (const area of areas) build(area);
  return services;
}
