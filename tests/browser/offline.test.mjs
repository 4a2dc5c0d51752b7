// After a first visit the page plays with no network: its service worker
// keeps every file it needs.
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

test('the page plays offline after the first visit', { timeout: 60000 }, async () => {
  const game = await GamePage.open(site, 'autostart=1');
  // The first visit: the worker installs and takes the page.
  await game.page.evaluate(async () => {
    await navigator.serviceWorker.ready;
  });
  await game.page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 }).catch(async () => {
    // A worker that does not claim the first page takes it from the next load on.
    await game.page.reload({ waitUntil: 'load' });
  });
  await game.skipTitle();

  // No network at all: the browser offline and the server gone.
  await game.page.setOfflineMode(true);
  await site.server.close();
  const requestsBefore = site.server.requests.length;
  await game.page.reload({ waitUntil: 'load' });
  await game.waitForState('playing');
  await game.skipTitle();
  await game.enterNames(['ann', 'bob']);
  await game.waitFor((s) => s.rowHas(21, "ANN'S") || s.rowHas(21, "BOB'S"), 'the roll-off, offline');
  assert.equal(site.server.requests.length, requestsBefore);
  assert.deepEqual(game.errors, []);
  await game.page.close();
});
