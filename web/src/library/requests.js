// The game page's calls to the native side: the community consent of a game and its achievements.
export function gamePageRequests(invoke) {
  return {
    support: (args) => invoke('support', args),
    achievements: (args) => invoke('achievements', args),
  };
}
