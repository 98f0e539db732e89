// Resident memory of the application with its web processes: after the start screen, then
// after the account's gallery list of 10,000 galleries has come in (from a fake service on
// 127.0.0.1) and is shown in the Manage tab, or, where the page has no list to show it in,
// held by the page. Runs the test host (build/varaza-webdriver-host) under WebKitWebDriver.
//
//   bash scripts/with-private-display.sh node bench/resident_memory.mjs [GALLERIES]
import { readFileSync, readdirSync } from 'node:fs';

import { FakeService } from '../tests/shell/window/fake-service.mjs';
import { reloadPage, unlockKeyring } from '../tests/shell/window/page-user.mjs';
import { eventually, openWindow, sleep, userFolders } from '../tests/shell/window/webdriver.mjs';

const count = Number(process.argv[2] ?? 10000);

// The process and every process below it, with their resident sizes in KiB.
function tree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const visit = (pid) => {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const rss = Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
      const name = /Name:\s+(.*)/.exec(status)[1];
      found.push({ pid, name, rss });
    } catch {
      return;
    }
    for (const child of children.get(pid) ?? []) visit(child);
  };
  visit(root);
  return found;
}

// The application: the driver's child named after the host, and what it started.
function application(driverPid) {
  const host = tree(driverPid).find((p) => p.name.startsWith('varaza-webdrive'));
  if (!host) throw new Error('the application is not running');
  return tree(host.pid);
}

function report(label, processes) {
  const total = processes.reduce((sum, p) => sum + p.rss, 0);
  const parts = processes.map((p) => `${p.name} ${(p.rss / 1024).toFixed(0)}`).join(', ');
  console.log(`${label}: ${(total / 1024).toFixed(0)} MiB resident (${parts})`);
}

const service = await FakeService.start();
const galleries = Array.from({ length: count }, (_, i) => ({
  id: `g${i}`,
  name: `Gallery ${i} — wedding of client ${i % 997}`,
  accessToken: `token-${i}`,
  createdAt: '2024-05-01T10:00:00Z',
  photoCount: 120,
  selectedCount: i % 40,
  annotatedCount: i % 7,
  clientReference: `REF-${i}`,
  style: 'classic',
}));
service.on('GET', '/galleries', { json: { galleries } });

const folders = userFolders();
unlockKeyring(folders);
const window = await openWindow({
  folders,
  env: { VARAZA_TEST_SERVICE_URL: service.url, LANGUAGE: 'en_US' },
});
try {
  const { session } = window;
  await eventually(
    () => session.run(() => !!document.querySelector('.tabs')),
    10000,
    'the start screen',
  );
  // With a key in the store the list comes in at start, ready for the Manage tab.
  await session.invoke('store_api_key', { apiKey: 'bench-key' });
  await sleep(2000);
  report('start screen', application(window.driver.child.pid));
  await reloadPage(session);

  const shown = await session.run(async (count) => {
    const tab = [...document.querySelectorAll('[role="tab"]')].at(-1);
    tab.click();
    await new Promise((resolve) => setTimeout(resolve, 500));
    const rows = () => document.querySelectorAll('.gallery-row').length;
    await new Promise((resolve) => setTimeout(resolve, 3000));
    if (rows() > 0) {
      const end = Date.now() + 60000;
      while (rows() === 0 && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
      return `shown in the Manage tab (${rows()} rows drawn)`;
    }
    invoke('list_galleries', { serverUrl: 'https://api.varaza.app', apiKey: 'bench-key' }).then(
      (list) => (window.heldGalleries = list),
      (error) => (window.heldGalleries = error),
    );
    return 'held by the page';
  }, count);
  if (shown === 'held by the page') {
    const held = await eventually(
      () => session.run(() => window.heldGalleries?.length ?? 0),
      120000,
      'the list',
    );
    if (held !== count) throw new Error(`the page holds ${held} galleries`);
  }
  await sleep(2000);
  report(`after a ${count}-gallery list ${shown}`, application(window.driver.child.pid));
} finally {
  await window.close();
  await service.stop();
}
