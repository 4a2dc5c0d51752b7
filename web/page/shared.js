// What more than one of the page's modules needs: the element look-up, the
// page's state as tests and tools see it, and the sizes the screen's fitting
// and the move log agree on.
const shared = (() => {
  const $ = (id) => document.getElementById(id);

  // window.quendarilo (web/README.md lists it; page.js adds the members asked of
  // the modules). Each module writes its own members in place, never replacing
  // the object: `state` the panel, `tones` the sound, the others the screen.
  const exposed = {
    state: 'start',
    frames: 0,
    blinks: 0,
    tones: [],
    mode: 40,
    border: 0,
    cursor: null,
    palette: 'exact',  // the palette of the game shown: exact, readable or terminal
    network: 'none',  // a seat's connection: none, connecting, joined, lost, left or failed; hosting for friends
    links: [],  // the join links while this tab hosts a game for friends
    received: { accepted: 0, refused: 0 },  // a seat's messages from the host
  };

  // The move log's room, in CSS pixels: beside the screen, or below it in a
  // narrow window.
  const LOG_BESIDE_WIDTH = 240;
  const LOG_BELOW_HEIGHT = 120;
  const LOG_GAP = 8;

  return { $, exposed, LOG_BESIDE_WIDTH, LOG_BELOW_HEIGHT, LOG_GAP };
})();
