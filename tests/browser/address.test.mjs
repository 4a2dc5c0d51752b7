// The address's parameters: good ones set the start panel's controls, a bad
// one is refused with a message naming the parameter and the values it takes,
// and whatever the address holds is shown as text, never as markup.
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

async function panel(game) {
  return game.page.evaluate(() => ({
    computer: document.getElementById('opt-computer').value,
    level: document.getElementById('opt-level').value,
    log: document.getElementById('opt-log').checked,
    marks: document.getElementById('opt-marks').checked,
    palette: document.getElementById('opt-palette').value,
    speed: document.getElementById('opt-speed').value,
    playDisabled: document.getElementById('play').disabled,
    message: document.getElementById('message').textContent.trim(),
    messageShown: (() => {
      const element = document.getElementById('message');
      return !element.hidden && getComputedStyle(element).display !== 'none' && element.getClientRects().length > 0;
    })(),
    state: window.quendarilo?.state,
  }));
}

test('good parameters set the start panel', async () => {
  const game = await GamePage.open(site, 'computer=1&level=easy&log=0&marks=1&palette=readable&speed=2', {
    waitForPlay: false,
  });
  await game.page.waitForSelector('#start-panel', { visible: true });
  assert.deepEqual(await panel(game), {
    computer: '1',
    level: 'easy',
    log: false,
    marks: true,
    palette: 'readable',
    speed: '2',
    playDisabled: false,
    message: '',
    messageShown: false,
    state: 'start',
  });
  await game.page.close();
});

test('a bad parameter is refused with a message naming it and its values', async (t) => {
  const cases = [
    { query: 'speed=9', names: ['speed', '1', '4', "'9'"] },
    { query: 'speed=', names: ['speed', '1', '4'] },
    { query: 'computer=7', names: ['computer', '4', "'7'"] },
    { query: 'level=medium', names: ['level', 'easy', 'hard', "'medium'"] },
    { query: 'palette=neon', names: ['palette', 'exact', 'terminal', "'neon'"] },
    { query: 'marks=2', names: ['marks', '0', '1', "'2'"] },
    { query: 'log=yes', names: ['log', '0', '1', "'yes'"] },
    { query: 'computer=1&speed=two', names: ['speed', "'two'"] },
    { query: 'colour=blue', names: ['colour'] },
  ];
  for (const { query, names } of cases) {
    await t.test(query, async () => {
      const game = await GamePage.open(site, query, { waitForPlay: false });
      await game.page.waitForFunction(() => document.getElementById('message').textContent.trim() !== '', {
        timeout: 10000,
      });
      const shown = await panel(game);
      assert.ok(shown.messageShown, `the message is shown for ${query}`);
      for (const name of names) assert.ok(shown.message.includes(name), `"${shown.message}" names ${name}`);
      assert.ok(shown.playDisabled, 'Play is disabled');
      assert.notEqual(shown.state, 'playing');
      await game.page.close();
    });
  }
});

test("the address's words are shown as text, never as markup", async () => {
  const value = '<img src=x onerror="window.injected=1">';
  const game = await GamePage.open(site, 'level=' + encodeURIComponent(value), { waitForPlay: false });
  await game.page.waitForFunction(() => document.getElementById('message').textContent.trim() !== '', {
    timeout: 10000,
  });
  const result = await game.page.evaluate(() => ({
    text: document.getElementById('message').textContent,
    images: document.querySelectorAll('#message img').length,
    injected: window.injected ?? 0,
  }));
  assert.ok(result.text.includes(value), `the message quotes the value as typed: ${result.text}`);
  assert.equal(result.images, 0);
  assert.equal(result.injected, 0);
  await game.page.close();
});
