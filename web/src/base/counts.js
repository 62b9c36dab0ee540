// A count with its noun as the player reads it: one thing is never "1 things".
export const counted = (n, one, many) => `${n}${n === 1 ? one : many}`;
