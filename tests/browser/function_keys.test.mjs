// The menu keys on the page during a game: F1's help page, F7's instruction
// pages and the F2 and F10 questions answered no, each handing back the board;
// the same through the key bar and a tap on the screen. The pages' text is
// the headless machine's golden pages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { GamePage, Screen, goldenRows, openSite, statusRow, countQuestionShown } from './support/game_page.mjs';

let site;
before(async () => {
  site = await openSite();
});
after(async () => {
  await site?.close();
});

const kStatusRows = [21, 23];

// The board with its first player to roll: the golden board of the headless
// machine (drawn before the names are known) with the roll prompt in its status rows.
function assertBoardAsGolden(screen, name) {
  const golden = goldenRows('board');
  for (let row = 1; row <= 25; ++row) {
    if (kStatusRows.includes(row)) continue;
    assert.equal(screen.row(row), golden[row - 1], `board row ${row}\n${screen}`);
  }
  assert.equal(screen.text(21, 2, 37), statusRow([[13, `${name}'S`], [23, '  Roll!']]));
  assert.equal(screen.text(23, 2, 37), statusRow([[14, '<Press any key>']]));
}

function isGolden(name) {
  const golden = goldenRows(name);
  return (screen) => golden.every((row, index) => screen.row(index + 1) === row);
}

function assertGolden(screen, name) {
  assert.deepEqual(screen.rows.slice(0, 25), goldenRows(name), `the ${name} page`);
}

const helpShown = (s) => s.text(3, 16, 11) === '{ H E L P }' && s.text(22, 12, 19) === '<< Press any key >>';
const newGameQuestion = (s) => s.text(13, 9, 24) === 'Start a new game  (Y/N)?';
const quitQuestion = (s) => s.text(13, 15, 12) === 'Quit  (Y/N)?';

test('the menu keys show their pages and hand the board back as it was', { timeout: 120000 }, async () => {
  const game = await GamePage.open(site, 'speed=4', { waitForPlay: false });
  // The start panel's Play button is the gesture that lets the page sound.
  await game.page.click('#play');
  await game.waitForState('playing');
  await game.skipTitle();
  const names = ['ann', 'bob'];
  await game.enterNames(names);
  const first = await game.playRollOff(names);
  const boardReady = (s) => s.text(21, 2, 37) === statusRow([[13, `${first}'S`], [23, '  Roll!']]) && s.text(1, 1, 1) === '\u250C';
  assertBoardAsGolden(await game.waitFor(boardReady, 'the board'), first);

  await game.press('F1');
  assertGolden(await game.waitFor(helpShown, 'the help page'), 'help');
  // F5 is the marble sound's switch here, not the browser's reload.
  await game.press('F5');
  await game.waitFor((s) => helpShown(s) && s.text(11, 32, 5) === '[OFF]', 'the marble sound switched off');
  await game.press('Enter');
  assertBoardAsGolden(await game.waitFor(boardReady, 'the board after the help page'), first);

  await game.press('F7');
  assertGolden(await game.waitFor(isGolden('instructions_1'), 'the first instruction page'), 'instructions_1');
  await game.press(' ');
  await game.waitFor((s) => s.rowHas(4, 'RULES :') && s.rowHas(25, '<< Press any key >>'), 'the second instruction page');
  await game.press('Escape');
  assertBoardAsGolden(await game.waitFor(boardReady, 'the board after the instructions'), first);

  await game.press('F2');
  await game.waitFor(newGameQuestion, 'the new-game question');
  await game.press('n');
  assertBoardAsGolden(await game.waitFor(boardReady, 'the board after the new-game question'), first);

  await game.press('F10');
  await game.waitFor(quitQuestion, 'the quit question');
  await game.press('n');
  assertBoardAsGolden(await game.waitFor(boardReady, 'the board after the quit question'), first);

  // The die still spins where the menus found it.
  await game.press('r');
  await game.waitFor((s) => s.text(21, 11, first.length) === first && s.text(21, 19, 9) === ' Rolled a', 'the roll');
  assert.deepEqual(game.errors, []);
  await game.page.close();
});

test('the key bar and a tap on the screen play the same keys', { timeout: 120000 }, async () => {
  const game = await GamePage.open(site, 'speed=4&autostart=1');
  await game.page.emulate({
    viewport: { width: 800, height: 1000, hasTouch: true, isMobile: true },
    userAgent: await game.page.browser().userAgent(),
  });
  // A tap is any key: it skips the title.
  await game.waitFor((s) => s.rows.some((row) => row.trim() !== ''), 'the title');
  await game.page.tap('#screen');
  await game.waitFor(countQuestionShown, 'the player count question after a tap');
  const names = ['ann', 'bob'];
  await game.enterNames(names);
  const first = await game.playRollOff(names);
  const boardReady = (s) => s.text(21, 2, 37) === statusRow([[13, `${first}'S`], [23, '  Roll!']]);
  await game.waitFor(boardReady, 'the board');

  await game.page.tap('#key-f1');
  assertGolden(await game.waitFor(helpShown, 'the help page from the key bar'), 'help');
  await game.page.tap('#key-f3');
  await game.waitFor((s) => s.text(9, 27, 10) === '[DISABLED]', 'the sound disabled from the key bar');
  await game.page.tap('#screen');
  await game.waitFor(boardReady, 'the board after a tap');

  await game.page.tap('#key-f10');
  await game.waitFor(quitQuestion, 'the quit question from the key bar');
  await game.page.tap('#key-n');
  await game.waitFor(boardReady, 'the board after N on the key bar');

  await game.page.tap('#key-f2');
  await game.waitFor(newGameQuestion, 'the new-game question from the key bar');
  await game.page.tap('#key-y');
  await game.waitFor(countQuestionShown, 'a new game after Y on the key bar');
  assert.deepEqual(game.errors, []);
  await game.page.close();
});
