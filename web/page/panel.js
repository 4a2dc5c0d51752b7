// The start panel between games: its settings (from the address, else as
// chosen last time), Play and Go on, the line about the saved game, and the
// message when something is wrong. It keeps the page's state (exposed.state):
// 'start' while the panel is shown, 'playing', 'ended', or 'error'.
const panel = (() => {
  const { $, exposed } = shared;
  const { canvas, fit } = screen;
  const { clearKeys, putKeyboardAway } = keys;
  const { startAudio } = sound;
  const { rememberSettings, rememberedSettings } = storage;

  const PARAMETERS = ['computer', 'level', 'log', 'marks', 'palette', 'speed'];
  const CHECKBOXES = ['log', 'marks'];

  const message = $('message');
  const startPanel = $('start-panel');
  const playButton = $('play');
  const savedGameLine = $('saved-game');
  const goOnButton = $('go-on');
  const saveNote = $('save-note');
  const controls = {
    computer: $('opt-computer'),
    level: $('opt-level'),
    log: $('opt-log'),
    marks: $('opt-marks'),
    palette: $('opt-palette'),
    speed: $('opt-speed'),
  };

  // The address's parameters go to the game, which checks them, all but
  // autostart, which is the page's own.
  const query = new URLSearchParams(window.location.search);
  const autostart = query.get('autostart') === '1';
  query.delete('autostart');
  const resumeAsked = query.get('resume') === '1';
  let playWaiter = null;
  let autostartPending = autostart;
  let goOnOffered = false;

  const saved = rememberedSettings();
  for (const name of PARAMETERS) {
    if (!(name in saved)) continue;
    if (CHECKBOXES.includes(name)) controls[name].checked = saved[name] === '1';
    else if ([...controls[name].options].some((option) => option.value === saved[name])) {
      controls[name].value = saved[name];
    }
  }
  if (query.get('log') === '0' || query.get('log') === '1') controls.log.checked = query.get('log') === '1';

  function levelShown() {
    controls.level.disabled = controls.computer.value === '0';
  }
  controls.computer.addEventListener('change', levelShown);
  levelShown();

  function panelSettings() {
    const settings = {
      computer: controls.computer.value,
      level: controls.level.value,
      log: controls.log.checked ? '1' : '0',
      marks: controls.marks.checked ? '1' : '0',
      palette: controls.palette.value,
      speed: controls.speed.value,
    };
    rememberSettings(settings);
    // The level goes with computer players only, as on the command line.
    if (settings.computer === '0') delete settings.level;
    return Object.entries(settings).map(([name, value]) => `${name}=${encodeURIComponent(value)}`).join('&');
  }

  // Going on takes the saved game's settings; only the log is the panel's
  // (or the address's, when it goes on at once).
  function resumeAnswer() {
    return `resume=1&log=${controls.log.checked ? '1' : '0'}`;
  }

  function showPanel(shownNow) {
    startPanel.hidden = !shownNow;
    document.body.classList.toggle('playing', !shownNow);
  }

  startPanel.addEventListener('submit', (event) => {
    event.preventDefault();
    if (!playWaiter) return;
    startAudio();
    begin();
  });

  // Play with friends (shown when the page found its broker, network.js):
  // the panel's settings and the page's own word for hosting.
  $('friends').addEventListener('click', () => {
    if (!playWaiter || !startPanel.reportValidity()) return;
    startAudio();
    begin(`${panelSettings()}&friends=1`);
  });

  goOnButton.addEventListener('click', () => {
    if (!playWaiter || !goOnOffered) return;
    startAudio();
    begin(resumeAnswer());
  });

  // `settings`: the answer to give in place of the panel's settings.
  function begin(settings) {
    const answer = playWaiter;
    playWaiter = null;
    exposed.state = 'playing';
    showPanel(false);
    clearKeys();
    canvas.focus({ preventScroll: true });
    fit();
    answer(settings ?? panelSettings());
  }

  function showMessage(text) {
    message.textContent = text;
    message.hidden = false;
  }

  function showLine(element, text) {
    element.textContent = text;
    element.hidden = text === '';
  }

  // ------------------------------------------------------------ for the game

  // The address's parameters as the game reads them, without autostart.
  function address() {
    return [...query].map(([name, value]) => `${encodeURIComponent(name)}=${encodeURIComponent(value)}`).join('&');
  }

  // A refused address: the message says why, and Play stays disabled.
  function refuse(line) {
    exposed.state = 'error';
    showMessage(line);
    playButton.disabled = true;
  }

  // The settings the game takes from the address, shown on the panel: as
  // address parameters, the panel's own names and values.
  function offer(parameters) {
    for (const [name, value] of new URLSearchParams(parameters)) {
      if (!PARAMETERS.includes(name)) continue;
      if (CHECKBOXES.includes(name)) controls[name].checked = value === '1';
      else controls[name].value = value;
    }
    levelShown();
  }

  function offerKeptGame(canGoOn, line, note) {
    goOnOffered = canGoOn;
    goOnButton.hidden = !canGoOn;
    startPanel.classList.toggle('with-saved-game', canGoOn);
    showLine(savedGameLine, line);
    showLine(saveNote, note);
  }

  // Resolves to the settings of the game to play, as address parameters.
  function waitForPlay() {
    return new Promise((resolve) => {
      playWaiter = resolve;
      if (autostartPending) {
        autostartPending = false;
        // Asked to go on with a saved game that is not there: the panel says so.
        if (!resumeAsked || goOnOffered) {
          begin(resumeAsked ? resumeAnswer() : undefined);
          return;
        }
      }
      showPanel(true);
      (goOnOffered ? goOnButton : playButton).focus();
    });
  }

  // A seat of a game hosted elsewhere: no panel, and keys are taken at once.
  function beginSeat() {
    exposed.state = 'playing';
    showPanel(false);
    clearKeys();
    canvas.focus({ preventScroll: true });
    fit();
  }

  function ended() {
    exposed.state = 'ended';
    exposed.cursor = null;
    putKeyboardAway();
  }

  function failed(text) {
    exposed.state = 'error';
    showMessage(`The game stopped: ${text}`);
    showPanel(false);
  }

  return { address, refuse, offer, offerKeptGame, waitForPlay, beginSeat, ended, failed };
})();
