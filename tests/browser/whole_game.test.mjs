// A whole game on the page, one person against the computer at four times the
// pace, played through the page's keys from the title to the standings and
// the closing screens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { GamePage, goldenRows, openSite, quitQuestionOnBoard, statusRow } from './support/game_page.mjs';

let site;
before(async () => {
  site = await openSite();
});
after(async () => {
  await site?.close();
});

const promptsToRoll = (s, name) =>
  s.text(21, 2, 37) === statusRow([[13, `${name}'S`], [23, '  Roll!']]) &&
  s.text(23, 2, 37) === statusRow([[14, '<Press any key>']]);
const rolled = (s, name) => s.text(21, 11, name.length) === name && s.text(21, 19, 11) === ' Rolled a  ';
const choosing = (s) => s.rowHas(23, 'to move>');
const statusText = (s) => s.row(21) + s.row(23);

// The standings' names from the top.
function standings(screen, players) {
  const names = [];
  for (let place = 1; place <= players; ++place) names.push(screen.text(5 + 2 * place, 28, 8).trimEnd());
  return names;
}

test('a person plays a whole game against the computer to the standings', { timeout: 240000 }, async () => {
  const game = await GamePage.open(site, 'computer=1&speed=4&autostart=1');
  await game.skipTitle();
  await game.press('2');
  await game.waitFor((s) => s.text(12, 9, 24) === 'Enter name of player # 1', 'the first name prompt');
  await game.type('ann');
  await game.press('Enter');

  let ownRolls = 0;
  let computerRolls = 0;
  let soundOff = false;
  for (let step = 0; step < 4000; ++step) {
    let answered = '';
    const screen = await game.waitFor(
      (s) => {
        if (s.rowHas(12, 'Enter name of player # 2')) throw new Error("the computer's name was asked for");
        return (
          quitQuestionOnBoard(s) ||
          promptsToRoll(s, 'ANN') ||
          (rolled(s, 'ANN') && choosing(s)) ||
          (rolled(s, 'CPU 1') && (choosing(s) || s.rowHas(23, 'no possible move')))
        );
      },
      'a prompt of the person, a move of the computer or the quit question',
      30000,
    );
    if (quitQuestionOnBoard(screen)) break;
    if (promptsToRoll(screen, 'ANN')) {
      if (!soundOff && screen.text(1, 1, 1) === '\u250C') {
        // On the board the menu keys are bound; without the tunes the game goes faster.
        await game.press('F3');
        soundOff = true;
      }
      await game.press('r');
      ++ownRolls;
      answered = 'the roll';
    } else if (rolled(screen, 'ANN')) {
      await game.press('Enter');
      answered = 'the marble choice';
    } else {
      ++computerRolls;
    }
    const seen = statusText(screen);
    await game.waitFor(
      (s) => statusText(s) !== seen || quitQuestionOnBoard(s),
      answered ? `the game to take the person's key for ${answered}` : 'the computer to go on',
      30000,
    );
  }

  const end = await game.screen();
  assert.ok(quitQuestionOnBoard(end), `the game ended with the quit question\n${end}`);
  assert.ok(ownRolls > 10, `the person rolled ${ownRolls} times`);
  assert.ok(computerRolls > 10, `the computer rolled ${computerRolls} times`);
  assert.deepEqual(standings(end, 2).sort(), ['ANN', 'CPU 1']);

  // Yes ends the program: the thank-you box and the closing notice at 80 columns, then the page says it has ended.
  await game.press('y');
  const closing = goldenRows('closing_notice');
  await game.waitFor(
    (s) => closing.every((row, index) => s.row(index + 1) === row),
    "the closing notice at 80 columns, as the headless machine's golden page",
  );
  await game.press('x');
  await game.waitForState('ended');
  assert.deepEqual(game.errors, []);
  await game.page.close();
});
