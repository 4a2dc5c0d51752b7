// The game's account of each roll, move, capture and finish, in a panel
// beside the screen (never on it), the newest line at the bottom and in
// view. A polite live region: a screen reader says each line as it comes,
// after what it is saying. Where the panel goes is the screen's fitting.
const log = (() => {
  const { $, LOG_BELOW_HEIGHT, LOG_BESIDE_WIDTH } = shared;

  const LOG_LINES_KEPT = 500;
  const logPanel = $('log-panel');

  // Emptied for each game; the screen is fitted again after.
  function showLog(shown) {
    logPanel.replaceChildren();
    logPanel.hidden = !shown;
  }

  function logShown() {
    return !logPanel.hidden;
  }

  function addLogLine(text) {
    if (logPanel.hidden) return;
    const line = document.createElement('div');
    line.textContent = text;
    logPanel.append(line);
    while (logPanel.childElementCount > LOG_LINES_KEPT) logPanel.firstElementChild.remove();
    logPanel.scrollTop = logPanel.scrollHeight;
  }

  // Sized to the screen shown (CSS pixels): as wide below it, as high beside it.
  function placeLog(below, screenWidth, screenHeight) {
    logPanel.style.width = below ? `${screenWidth}px` : `${LOG_BESIDE_WIDTH}px`;
    logPanel.style.height = below ? `${LOG_BELOW_HEIGHT}px` : `${screenHeight}px`;
    // A new size keeps the latest line in view.
    logPanel.scrollTop = logPanel.scrollHeight;
  }

  return { showLog, logShown, addLogLine, placeLog };
})();
