// Waits in a real window until the page counts the store as online. The page checks the store
// once at start-up and never again on its own, so on a busy machine one first answer that missed
// the connection's time limits leaves it in "Local mode" for good; a player would then press
// "Check again" in the connection dialog, and so does this. Only the store's own "can't reach"
// text counts as such a miss: any other failure of the check is a fault and ends the wait.
export const UNREACHABLE = "Can't reach the store. Check your connection and try again.";

const STATUS = "document.getElementById('connection').textContent";

// page: evaluates an expression in the window's page; until: (what, expression) waits for it.
export async function untilStoreOnline(page, until, attempts = 3) {
  for (let attempt = 1; ; attempt++) {
    await until('the store check to end', `${STATUS} !== 'Checking store'`);
    const status = await page(STATUS);
    if (status === 'Store online') return { checks: attempt };
    await page("(document.getElementById('network').click(), true)");
    await until('the connection dialog', "Boolean(document.querySelector('#panel p'))");
    const reason = await page("document.querySelector('#panel p').textContent");
    if (status !== 'Local mode' || reason !== UNREACHABLE || attempt === attempts)
      throw new Error(`the store check ended in ${JSON.stringify(status)}: ${reason}`);
    await page(
      "([...document.querySelectorAll('#panel button')].find((b) => b.textContent === 'Check again').click(), true)",
    );
  }
}
