// The Manage tab in the real window against the node fake service: a gallery opened from the
// list, the originals and export folders chosen in the real folder dialogs, an export with
// one existing file answered Overwrite, then the annotations downloaded beside the originals.
// Files are checked on disk byte for byte. It needs the test host to embed the built page and to
// send the service commands to VARAZA_TEST_SERVICE_URL; VARAZA_SCREENSHOT_DIR keeps screenshots.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { FakeService } from './fake-service.mjs';
import { answerFolderDialog, isolated, waitForStoredKey } from './page-user.mjs';
import {
  eventually,
  openWindow,
  removeFolders,
  userEnvironment,
  userFolders,
} from './webdriver.mjs';

const apiKey = 'window-test-key';
const noAnnotation = { text: null, hasAudio: false, audioExtension: null, hasDrawing: false };
const selections = [
  { id: 'p1', fileName: 'IMG_0001.jpg', annotation: { ...noAnnotation, text: 'Warmer, please' } },
  { id: 'p2', fileName: 'IMG_0002.jpg', annotation: noAnnotation },
];
const galleries = [
  {
    id: 'g-lisbon',
    name: 'Lisbon wedding',
    accessToken: 'tok-lisbon',
    createdAt: '2026-12-01T10:00:00Z',
    photoCount: 40,
    selectedCount: 2,
    annotatedCount: 1,
    clientReference: 'REF-2026-014',
    targetSelectionCount: 20,
    lockedAt: null,
    style: 'aurore',
  },
  {
    id: 'g-porto',
    name: 'Porto portraits',
    accessToken: 'tok-porto',
    createdAt: '2026-12-02T10:00:00Z',
    photoCount: 12,
    selectedCount: 0,
    annotatedCount: 0,
    clientReference: null,
    targetSelectionCount: null,
    lockedAt: null,
    style: 'aurore',
  },
];

let service;
let window;
let folders;
let originals;
let exports;
const originalBytes = {};

before(async () => {
  service = await FakeService.start();
  service.on('GET', '/me', {
    json: {
      email: 'ana@example.com',
      notificationEmail: '',
      language: 'en',
      totalPhotoLimit: null,
      totalPhotosUsed: 0,
    },
  });
  service.on('GET', '/galleries', { json: { galleries } });
  service.on('GET', '/galleries/g-lisbon/selections', { json: { photos: selections } });
  service.on('GET', '/galleries/g-lisbon/annotated-photos', { json: { photos: [selections[0]] } });

  folders = userFolders();
  originals = path.join(folders.base, 'Photos', 'Lisbon originals');
  exports = path.join(folders.base, 'Exports', 'Lisbon');
  mkdirSync(originals, { recursive: true });
  mkdirSync(exports, { recursive: true });
  for (const name of [
    'IMG_0001.jpg',
    'IMG_0001.CR2',
    'IMG_0002.jpg',
    'IMG_0002.cr2',
    'IMG_0003.jpg',
  ]) {
    originalBytes[name] = randomBytes(4096 + name.length);
    writeFileSync(path.join(originals, name), originalBytes[name]);
  }
  writeFileSync(path.join(exports, 'IMG_0001.jpg'), 'an older export');

  execFileSync('gnome-keyring-daemon', ['--daemonize', '--unlock', '--components=secrets'], {
    env: userEnvironment(folders),
    input: 'test password',
    stdio: ['pipe', 'ignore', 'inherit'],
  });
  const env = { VARAZA_TEST_SERVICE_URL: service.url };
  process.env.VARAZA_TEST_SERVICE_URL = service.url;
  // The key goes into the keyring first, so that the measured window starts with it stored.
  const first = await openWindow({ folders, env });
  assert.deepEqual(await first.session.invoke('store_api_key', { apiKey }), { ok: null });
  await first.session.closeWindow();
  await first.driver.stop();
  window = await openWindow({ folders, env });
  await eventually(
    () => window.session.run(() => !!document.querySelector('.tabs')),
    'the page to draw',
  );
  await waitForStoredKey(window.session);
});

after(async () => {
  await window?.session.quit();
  await window?.driver.stop();
  await service?.stop();
  if (folders) await removeFolders(folders);
});

const page = (fn, ...args) => window.session.run(fn, ...args);
const clickButton = (text) =>
  page((text) => {
    const button = [...document.querySelectorAll('button')].find(
      (b) => b.textContent === text && !b.disabled,
    );
    if (!button) return false;
    button.click();
    return true;
  }, text);
const waitForText = (text, what = `"${text}"`) =>
  eventually(() => page((text) => document.body.innerText.includes(text), text), what);

async function screenshot(name) {
  const png = Buffer.from(await window.session.call('GET', '/screenshot'), 'base64');
  const dir = process.env.VARAZA_SCREENSHOT_DIR;
  if (dir) writeFileSync(path.join(dir, `${name}.png`), png);
}

// The row's accessible name: the catalogue's words around the gallery's name, isolated.
const rowLabel = `View selections: ${isolated('Lisbon wedding')}`;

test('open a gallery from the list, choose both folders, export with one file overwritten', async () => {
  await eventually(() => clickButton('Manage galleries'), 'the Manage tab');
  await eventually(
    () => page((label) => !!document.querySelector(`[aria-label="${label}"]`), rowLabel),
    'the gallery row',
  );
  assert.equal(service.requests('GET', '/galleries')[0].headers.authorization, `Bearer ${apiKey}`);
  await page((label) => document.querySelector(`[aria-label="${label}"]`).click(), rowLabel);
  await waitForText('Choose export folder');

  await clickButton('Choose source folder');
  await answerFolderDialog(originals);
  await waitForText(originals, 'the originals folder shown');
  await clickButton('Choose export folder');
  await answerFolderDialog(exports);
  await waitForText(exports, 'the export folder shown');
  await page(() => {
    const field = document.querySelector('input[placeholder="e.g. CR2, XMP, NEF"]');
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    setter.call(field, ' .CR2 ');
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });

  await clickButton('Export selected originals');
  await waitForText('File 1 of 1', 'the conflict prompt');
  await screenshot('manage-conflict-prompt');
  assert.equal(
    await page(() => document.querySelector('.modal p').textContent),
    `"${isolated('IMG_0001.jpg')}" already exists at the destination. What would you like to do?`,
  );
  await clickButton('Overwrite');
  await waitForText(
    'Done: 2 photos exported (not counting sidecars), 0 failed, 0 skipped.',
    'the closing line',
  );
  await screenshot('manage-exported');

  assert.deepEqual(readdirSync(exports).sort(), [
    'IMG_0001.CR2',
    'IMG_0001.comment.txt',
    'IMG_0001.jpg',
    'IMG_0002.cr2',
    'IMG_0002.jpg',
  ]);
  for (const name of ['IMG_0001.jpg', 'IMG_0001.CR2', 'IMG_0002.jpg', 'IMG_0002.cr2']) {
    assert.ok(
      readFileSync(path.join(exports, name)).equals(originalBytes[name]),
      `${name} copied byte for byte`,
    );
  }
  assert.equal(readFileSync(path.join(exports, 'IMG_0001.comment.txt'), 'utf8'), 'Warmer, please');
  for (const [name, bytes] of Object.entries(originalBytes)) {
    assert.ok(readFileSync(path.join(originals, name)).equals(bytes), `original ${name} untouched`);
  }
  const [exportRequest] = service.requests('GET', '/galleries/g-lisbon/selections');
  assert.equal(exportRequest.headers.authorization, `Bearer ${apiKey}`);
});

test('download the annotations beside the originals', async () => {
  await clickButton('Download annotations to source folder');
  await waitForText(
    'Done: 1 annotation files downloaded, 0 failed, 0 skipped.',
    'the download closing line',
  );
  assert.equal(
    readFileSync(path.join(originals, 'IMG_0001.comment.txt'), 'utf8'),
    'Warmer, please',
  );
  assert.deepEqual(
    readdirSync(originals).sort(),
    [...Object.keys(originalBytes), 'IMG_0001.comment.txt'].sort(),
  );
  for (const [name, bytes] of Object.entries(originalBytes)) {
    assert.ok(readFileSync(path.join(originals, name)).equals(bytes), `original ${name} untouched`);
  }
});
