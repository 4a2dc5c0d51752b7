// The move log beside the screen: the game's lines during a computer game in a
// polite live region that never covers the canvas, beside it on a wide window
// and below it on a narrow one, the latest line in view and at most 500 kept;
// with log=0 the panel stays hidden and empty.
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

async function watchFourComputers(query) {
  const game = await GamePage.open(site, `computer=4&speed=4&autostart=1&${query}`);
  await game.skipTitle();
  await game.press('4');
  return game;
}

function logLines() {
  return [...document.getElementById('log-panel').children].map((line) => line.textContent);
}

// Where the panel and the canvas are, whether they overlap or leave the
// window, and whether the latest line is in view.
async function layout() {
  // The resize is handled before the next frame.
  for (let frame = 0; frame < 2; ++frame) await new Promise((resolve) => requestAnimationFrame(resolve));
  const canvas = document.getElementById('screen').getBoundingClientRect();
  const logPanel = document.getElementById('log-panel');
  const panel = logPanel.getBoundingClientRect();
  const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= window.innerWidth && r.bottom <= window.innerHeight;
  return {
    beside: panel.left >= canvas.right,
    below: panel.top >= canvas.bottom,
    inside: inside(canvas) && inside(panel),
    panelSize: panel.width > 100 && panel.height > 60,
    latestInView: logPanel.scrollTop + logPanel.clientHeight >= logPanel.scrollHeight - 1,
  };
}

test("the log panel shows the game's lines beside or below the screen", { timeout: 120000 }, async () => {
  const game = await watchFourComputers('');
  await game.page.waitForFunction(
    () => [...document.getElementById('log-panel').children].some((line) => / rolls a [1-6]\.$/.test(line.textContent)),
    { timeout: 30000 },
  );
  const lines = await game.page.evaluate(logLines);
  assert.equal(lines[0], 'A new game begins.');
  assert.ok(lines.some((line) => /^CPU [1-4] rolls a [1-6]\.$/.test(line)), lines.join('\n'));
  const attributes = await game.page.$eval('#log-panel', (panel) => ({
    role: panel.getAttribute('role'),
    live: panel.getAttribute('aria-live'),
    hidden: panel.hidden,
  }));
  assert.deepEqual(attributes, { role: 'log', live: 'polite', hidden: false });

  for (const [width, height, where] of [
    [1280, 720, 'beside'],
    [420, 860, 'below'],
  ]) {
    await game.page.setViewport({ width, height });
    const shown = await game.page.evaluate(layout);
    assert.ok(shown[where] && shown.inside && shown.panelSize && shown.latestInView, `${width}x${height}: ${JSON.stringify(shown)}`);
  }

  const kept = await game.page.evaluate(() => {
    for (let i = 0; i < 600; ++i) window.Module.page.log(`line ${i}`);
    const panel = document.getElementById('log-panel');
    const texts = [...panel.children].map((line) => line.textContent);
    return {
      count: texts.length,
      last: texts.at(-1),
      first: texts[0],
      latestInView: panel.scrollTop + panel.clientHeight >= panel.scrollHeight - 1,
    };
  });
  assert.deepEqual(kept, { count: 500, last: 'line 599', first: 'line 100', latestInView: true });
  assert.deepEqual(game.errors, []);
  await game.page.close();
});

test('log=0 leaves the panel hidden and empty', { timeout: 120000 }, async () => {
  const game = await watchFourComputers('log=0');
  await game.waitFor((s) => s.has(' Rolled a '), 'a roll on the board', 30000);
  const panel = await game.page.$eval('#log-panel', (element) => ({
    hidden: element.hidden && element.getClientRects().length === 0,
    lines: element.childElementCount,
  }));
  assert.deepEqual(panel, { hidden: true, lines: 0 });
  await game.page.close();
});
