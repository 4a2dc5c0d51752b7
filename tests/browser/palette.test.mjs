// The colours on the canvas: exact and readable are the game's own, handed to
// the page by the game, terminal the page's fixed theme. A full block of the
// board field in dark grey shows a foreground; a blank of the instruction
// page's blue shows that readable lifts foregrounds only, as on the terminal.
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

// The pixel in the middle of a cell of the 40-column screen, as #rrggbb.
function cellColour(row, column) {
  const [red, green, blue] = document
    .getElementById('screen')
    .getContext('2d')
    .getImageData(16 + (column - 1) * 16 + 8, 16 + (row - 1) * 16 + 8, 1, 1).data;
  return `#${[red, green, blue].map((c) => c.toString(16).padStart(2, '0')).join('')}`;
}

test('each palette draws its own colours', { timeout: 120000 }, async (t) => {
  const cases = [
    { palette: 'exact', darkGrey: '#555555', blueGround: '#0000aa' },
    { palette: 'readable', darkGrey: '#757575', blueGround: '#0000aa' },
    { palette: 'terminal', darkGrey: '#555753', blueGround: '#3465a4' },
  ];
  for (const { palette, darkGrey, blueGround } of cases) {
    await t.test(palette, async () => {
      const game = await GamePage.open(site, `computer=4&speed=4&autostart=1&palette=${palette}`);
      await game.skipTitle();
      await game.press('4');
      await game.waitFor((s) => s.text(1, 1, 1) === '\u250C' && s.text(2, 2, 1) === '\u2588', 'the board');
      assert.equal(await game.page.evaluate(() => window.quendarilo.palette), palette);
      // Row 2 of the board field is a full block in dark grey on black.
      assert.equal(await game.page.evaluate(cellColour, 2, 2), darkGrey);
      await game.press('F7');
      await game.waitFor((s) => s.has('{ INSTRUCTIONS }'), 'the instruction page');
      assert.equal(await game.page.evaluate(cellColour, 1, 1), blueGround);
      await game.page.close();
    });
  }
});
