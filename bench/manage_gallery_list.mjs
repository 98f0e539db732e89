// The Manage tab's gallery list with 10,000 galleries in the real window: the time from the
// list's answer reaching the page to the list drawn, and the frames while the list box is
// scrolled from its top to its bottom, with the number of rows in the document at each step.
// The service is the node fake on 127.0.0.1; the key is put in a private keyring first. It needs
// the test host to embed the built page and to send the service commands to
// VARAZA_TEST_SERVICE_URL.
//
//   bash scripts/with-private-display.sh node bench/manage_gallery_list.mjs [GALLERIES] [RUNS]
import { execFileSync } from 'node:child_process';

import { FakeService } from '../tests/shell/window/fake-service.mjs';
import {
  eventually,
  openWindow,
  removeFolders,
  userEnvironment,
  userFolders,
} from '../tests/shell/window/webdriver.mjs';

const count = Number(process.argv[2] ?? 10_000);
const runs = Number(process.argv[3] ?? 3);

const galleries = Array.from({ length: count }, (_, i) => ({
  id: `g${i}`,
  name: `Gallery ${i}`,
  accessToken: `t${i}`,
  createdAt: '2026-12-01T10:00:00Z',
  photoCount: 120,
  selectedCount: i % 50,
  annotatedCount: i % 3,
  clientReference: i % 2 ? `REF-${i}` : null,
  targetSelectionCount: i % 4 ? 30 : null,
  lockedAt: i % 5 ? null : '2026-12-10T08:00:00Z',
  style: 'aurore',
}));

const service = await FakeService.start();
service.on('GET', '/galleries', { json: galleries });
service.on('GET', '/me', {
  json: {
    email: 'a@b.c',
    notificationEmail: '',
    language: 'en',
    totalPhotoLimit: null,
    totalPhotosUsed: 0,
  },
});
process.env.VARAZA_TEST_SERVICE_URL = service.url;

const folders = userFolders();
execFileSync('gnome-keyring-daemon', ['--daemonize', '--unlock', '--components=secrets'], {
  env: userEnvironment(folders),
  input: 'bench password',
  stdio: ['pipe', 'ignore', 'inherit'],
});

const results = [];
try {
  // The first window stores the key; every measured window starts with it.
  const first = await openWindow({ folders });
  await first.session.invoke('store_api_key', { apiKey: 'bench-key' });
  await first.session.closeWindow();
  await first.driver.stop();

  for (let run = 1; run <= runs; run++) {
    const window = await openWindow({ folders });
    try {
      results.push(await measureIn(window.session));
    } finally {
      await window.session.quit();
      await window.driver.stop();
    }
  }
} finally {
  await service.stop();
  await removeFolders(folders);
}

// The measurement outlasts one WebDriver request: it runs on in the page and is polled.
async function measureIn(session) {
  await session.run(`() => {
    window.__benchResult = undefined;
    (${measure})().then(
      (value) => (window.__benchResult = { value }),
      (error) => (window.__benchResult = { error: String(error) }),
    );
  }`);
  const outcome = await eventually(
    () => session.run(() => window.__benchResult),
    900_000,
    'the measurement',
  );
  if (outcome.error) throw new Error(outcome.error);
  return outcome.value;
}

// Runs in the page.
async function measure() {
  const frame = () =>
    new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
  const painted = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0)),
    );
  const until = async (probe) => {
    for (let i = 0; i < 2000 && !probe(); i++) await frame();
    if (!probe()) throw new Error('timed out');
  };
  const button = (text) =>
    [...document.querySelectorAll('button')].find((b) => b.textContent === text);

  await until(() => button('Manage galleries'));
  button('Manage galleries').click();
  await until(() => document.querySelector('.gallery-row') && button('Refresh list'));

  // The answer's arrival is taken where the page's shell module hands it over: the message
  // handler's reply, wrapped for this run.
  const handler = window.webkit.messageHandlers.varaza;
  const post = handler.postMessage.bind(handler);
  let answered = 0;
  try {
    handler.postMessage = (message) =>
      post(message).then((reply) => {
        if (message.cmd === 'list_galleries') answered = performance.now();
        return reply;
      });
  } catch {
    // A handler that cannot be wrapped: the time is then taken from the click.
  }
  const clicked = performance.now();
  button('Refresh list').click();
  await until(() => button('Refresh list'));
  const drawn = await painted();
  const fromAnswer = answered ? drawn - answered : null;

  const box = document.querySelector('.gallery-list');
  const rowsNow = () => box.querySelectorAll('.gallery-row').length;
  const visible = box.clientHeight;
  // Rows are at least 56 px: the viewport and 200 px above and below it, plus the two rows cut
  // at the edges, bound what may be built.
  const allowed = Math.ceil((visible + 400) / 56) + 2;
  let mostRows = rowsNow();

  const stepPx = 400;
  const frames = [];
  const work = [];
  let last = await frame();
  for (let previous = -1; box.scrollTop !== previous;) {
    previous = box.scrollTop;
    const started = performance.now();
    box.scrollTop = previous + stepPx;
    box.dispatchEvent(new Event('scroll'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    mostRows = Math.max(mostRows, rowsNow());
    box.getBoundingClientRect();
    work.push(performance.now() - started);
    const now = await frame();
    frames.push(now - last);
    last = now;
  }
  return { fromAnswer, fromClick: drawn - clicked, frames, work, mostRows, allowed, visible };
}

const sorted = (values) => [...values].sort((a, b) => a - b);
const quantile = (values, q) =>
  sorted(values)[Math.min(values.length - 1, Math.floor(q * values.length))];
const ms = (value) => (value === null || value === undefined ? 'n/a' : `${value.toFixed(1)} ms`);
for (const [index, r] of results.entries()) {
  console.log(
    `run ${index + 1}: ${count} galleries; answer to drawn list ${ms(r.fromAnswer)} (click to drawn ${ms(r.fromClick)}); ` +
      `${r.frames.length} scroll steps: frame interval median ${ms(quantile(r.frames, 0.5))}, p95 ${ms(quantile(r.frames, 0.95))}, ` +
      `max ${ms(Math.max(...r.frames))}, over 16.7 ms: ${r.frames.filter((f) => f > 16.7).length}; ` +
      `step work median ${ms(quantile(r.work, 0.5))}, max ${ms(Math.max(...r.work))}; ` +
      `rows in the document at most ${r.mostRows} (bound ${r.allowed} for a ${r.visible} px box)`,
  );
}
const worst = Math.max(...results.map((r) => r.mostRows - r.allowed));
if (worst > 0) {
  console.error('the document held more rows than the visible ones and the overscan');
  process.exitCode = 1;
}
