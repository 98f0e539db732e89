// The page's time from navigation to its first draw in the real window. The web view records no
// paint timings, so the page is loaded again in a frame of the window (same origin, same script,
// same shell channel) and watched until `App` has drawn into its root: the time is the frame's own
// clock at that moment, which counts from the frame's navigation start. Runs the test host
// (build/varaza-webdriver-host) under WebKitWebDriver, in fresh windows. The window has loaded
// the page once already, so its files come from the web view's memory: the figure is the
// page's own start (parsing, the script, the catalogue, the key read, React's first draw).
//
//   bash scripts/with-private-display.sh node bench/page_first_draw.mjs [WINDOWS] [LOADS]
import { openWindow } from '../tests/shell/window/webdriver.mjs';

const windows = Number(process.argv[2] ?? 3);
const loads = Number(process.argv[3] ?? 5);

function loadInFrame() {
  return new Promise((resolve, reject) => {
    const frame = document.createElement('iframe');
    frame.style.cssText = 'position:fixed;left:0;top:0;width:800px;height:600px;border:0';
    const channel = new MessageChannel();
    const started = Date.now();
    const poll = () => {
      const view = frame.contentWindow;
      const root = view?.document?.getElementById('root');
      if (root?.firstElementChild && view.location.pathname === '/index.html') {
        const drawn = view.performance.now();
        frame.remove();
        resolve(drawn);
      } else if (Date.now() - started > 10000) {
        frame.remove();
        reject(new Error('the page in the frame never drew'));
      } else {
        channel.port2.postMessage(null);
      }
    };
    channel.port1.onmessage = poll;
    frame.src = '/index.html';
    document.body.append(frame);
    poll();
  });
}

const times = [];
for (let w = 0; w < windows; w++) {
  const window = await openWindow();
  try {
    for (let l = 0; l < loads; l++) times.push(await window.session.run(loadInFrame));
  } finally {
    await window.close();
  }
}

times.sort((a, b) => a - b);
const at = (share) => times[Math.min(times.length - 1, Math.floor(times.length * share))];
console.log(
  `navigation to first draw: median ${at(0.5)} ms, fastest ${times[0]} ms, slowest ${times.at(-1)} ms ` +
    `(${times.length} loads in ${windows} windows)`,
);
