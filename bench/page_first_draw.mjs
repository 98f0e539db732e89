// The page's time from navigation to its first draw in the real window: the timings the
// web view records for the embedded page (the end of DOMContentLoaded, first paint, first
// contentful paint), each in milliseconds from the navigation's start. Runs the
// test host (build/varaza-webdriver-host) under WebKitWebDriver; every run is a fresh window.
//
//   bash scripts/with-private-display.sh node bench/page_first_draw.mjs [RUNS]
import { openWindow } from '../tests/shell/window/webdriver.mjs';

const runs = Number(process.argv[2] ?? 5);
const rows = [];
for (let run = 1; run <= runs; run++) {
  const window = await openWindow();
  try {
    rows.push(
      await window.session.run(async () => {
        const settle = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
        while (!document.getElementById('root')?.firstElementChild) await settle();
        const paint = Object.fromEntries(performance.getEntriesByType('paint').map((e) => [e.name, e.startTime]));
        const [navigation] = performance.getEntriesByType('navigation');
        return {
          domContentLoaded: navigation?.domContentLoadedEventEnd ?? null,
          firstPaint: paint['first-paint'] ?? null,
          firstContentfulPaint: paint['first-contentful-paint'] ?? null,
        };
      }),
    );
  } finally {
    await window.close();
  }
}

const median = (values) => {
  const known = values.filter((v) => typeof v === 'number').sort((a, b) => a - b);
  return known.length ? known[Math.floor(known.length / 2)].toFixed(1) : 'n/a';
};
for (const key of ['domContentLoaded', 'firstPaint', 'firstContentfulPaint']) {
  console.log(`${key.padEnd(22)} median ${median(rows.map((r) => r[key]))} ms over ${runs} runs`);
}
