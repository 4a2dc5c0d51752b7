// Marks on the canvas: with marks=1 each seat's marbles on the board are drawn
// with the seat's card suit, without it as marbles. What is drawn is read from
// the canvas's pixels and compared with the glyph file; the seat is told by
// the colour the cell is drawn in. The screen's text keeps the marble.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { GamePage, openSite, siteFolder } from './support/game_page.mjs';

let site;
before(async () => {
  site = await openSite();
});
after(async () => {
  await site?.close();
});

const kMarble = 254;
// The seat colours as drawn (exact palette), and their suits' codes.
const kSuitOf = { '0000aa': 4, '00aa00': 5, 'aa0000': 3, 'aa00aa': 6 };

// A glyph as a 40-column cell shows it: 16 rows of 16 pixels, each of the
// glyph's 8 doubled; '#' where the glyph is drawn.
function glyphMask(code) {
  const glyphs = readFileSync(path.join(siteFolder(), 'glyphs.bin'));
  const rows = [];
  for (let y = 0; y < 16; ++y) {
    const bits = glyphs[code * 16 + y];
    let row = '';
    for (let x = 0; x < 16; ++x) row += bits & (0x80 >> (x >> 1)) ? '#' : '.';
    rows.push(row);
  }
  return rows.join('\n');
}

// Every cell of the board field whose text is a marble, with the mask of what
// the canvas shows there (the blink layer over it where it holds the cell)
// and the colour its glyph is drawn in. Text and pixels come from one frame.
function drawnMarbles() {
  const rows = document.getElementById('screen-text').textContent.split('\n');
  const screen = document.getElementById('screen').getContext('2d');
  const blink = document.getElementById('blink-layer').getContext('2d');
  const cells = [];
  for (let row = 2; row <= 18; ++row) {
    for (let column = 2; column <= 18; ++column) {
      if ([...rows[row - 1]][column - 1] !== '\u25a0') continue;
      const x = 16 + (column - 1) * 16;
      const y = 16 + (row - 1) * 16;
      const over = blink.getImageData(x, y, 16, 16).data;
      const pixels = over.some((value, index) => index % 4 === 3 && value > 0)
        ? over
        : screen.getImageData(x, y, 16, 16).data;
      let mask = '';
      let colour = '';
      for (let at = 0; at < 16 * 16 * 4; at += 4) {
        const drawn = pixels[at] + pixels[at + 1] + pixels[at + 2] > 0;
        if (drawn && !colour) colour = [0, 1, 2].map((i) => pixels[at + i].toString(16).padStart(2, '0')).join('');
        mask += (at > 0 && at % 64 === 0 ? '\n' : '') + (drawn ? '#' : '.');
      }
      cells.push({ row, column, mask, colour });
    }
  }
  return cells;
}

test('marbles are drawn with their seat mark with marks=1 only', { timeout: 120000 }, async (t) => {
  for (const marks of [true, false]) {
    await t.test(`marks=${marks ? 1 : 0}`, async () => {
      const game = await GamePage.open(site, `computer=4&speed=4&autostart=1&marks=${marks ? 1 : 0}`);
      await game.skipTitle();
      await game.press('4');
      await game.waitFor((s) => s.text(1, 1, 1) === '\u250C' && s.text(3, 3, 1) === '\u25a0', 'the board');
      const cells = await game.page.evaluate(drawnMarbles);
      const seats = new Set();
      for (const { row, column, mask, colour } of cells) {
        const seatSuit = kSuitOf[colour];
        if (seatSuit) seats.add(colour);
        const code = marks && seatSuit ? seatSuit : kMarble;
        assert.equal(mask, glyphMask(code), `row ${row} column ${column} in #${colour} is drawn as code ${code}`);
      }
      assert.equal(seats.size, 4, `the four seats' marbles are on the board: ${[...seats]}`);
      assert.deepEqual(game.errors, []);
      await game.page.close();
    });
  }
});
