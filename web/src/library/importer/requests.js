// The importer's call to the native side: scanning other launchers and importing what was chosen.
export function importerRequests(invoke) {
  return { installedGames: (args) => invoke('installed_games', args) };
}
