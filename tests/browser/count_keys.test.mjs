// The player count from the key bar, as a touch screen without a keyboard
// answers it: its 3 asks for three names and then goes on to the roll-off.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { GamePage, openSite } from './support/game_page.mjs';

let site;
before(async () => {
  site = await openSite();
});
after(async () => {
  await site?.close();
});

test("the key bar's 3 answers the count question", { timeout: 120000 }, async () => {
  const game = await GamePage.open(site, 'speed=4&autostart=1');
  await game.skipTitle();
  const labels = await game.page.$$eval('#key-2, #key-3, #key-4', (buttons) => buttons.map((b) => b.textContent));
  assert.deepEqual(labels, ['2', '3', '4']);
  await game.page.tap('#key-3');
  for (const [index, name] of ['ann', 'bob', 'cy'].entries()) {
    const prompt = `Enter name of player # ${index + 1}`;
    await game.waitFor((s) => s.text(12, 9, prompt.length) === prompt, `"${prompt}"`);
    await game.type(name);
    await game.press('Enter');
  }
  // Three names and no fourth: the roll-off asks the first of them to roll.
  const next = await game.waitFor(
    (s) => s.has('Enter name of player # 4') || s.rowHas(21, 'Roll!'),
    'a fourth name prompt or the roll-off',
  );
  assert.ok(next.rowHas(21, "ANN'S"), `the roll-off follows the third name:\n${next}`);
  assert.deepEqual(game.errors, []);
  await game.page.close();
});
