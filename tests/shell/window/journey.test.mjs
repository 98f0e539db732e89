// One photographer's day through the real window, from a fresh start: empty per-user folders,
// the secret store on the test's own bus, the service a fake one on 127.0.0.1, the photo
// folder chosen in the real GTK dialog. Each step below builds on the one before.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { FakeService } from './fake-service.mjs';
import {
  PageUser,
  pasteInto,
  sha256Of,
  snapshot,
  unlockKeyring,
  waitForStoredKey,
  writePhotos,
} from './page-user.mjs';
import { eventually, openWindow, removeFolders, userFolders } from './webdriver.mjs';

const run = promisify(execFile);

const apiKey = 'journey-key-0001';
const gallery = { id: 'g 7', accessToken: 'tok-journey' };
const summary = (id, name, more = {}) => ({
  id,
  name,
  accessToken: `t-${id}`,
  createdAt: '2024-05-01T10:00:00Z',
  photoCount: 40,
  selectedCount: 3,
  annotatedCount: 0,
  clientReference: null,
  targetSelectionCount: null,
  lockedAt: null,
  style: 'classic',
  ...more,
});
// Five hundred galleries of other clients, and the one of the day.
const galleries = [
  ...Array.from({ length: 500 }, (_, i) =>
    summary(`other-${i}`, `Portraits ${i} — family ${i % 37}`),
  ),
  summary(gallery.id, 'Ana & Rui', {
    accessToken: gallery.accessToken,
    photoCount: 4,
    selectedCount: 2,
    annotatedCount: 1,
  }),
];
const annotated = {
  id: 'p1',
  fileName: '01 beach.jpg',
  annotation: { text: 'Crop tighter', hasAudio: false, hasDrawing: true },
};
const selections = [annotated, { id: 'p4', fileName: '04 portrait.tif' }];
const drawing = Buffer.from('drawing of the client');

const folders = userFolders();
const photos = path.join(folders.home, 'Pictures', 'Wedding Ana');
const exported = path.join(folders.home, 'Export');
const existingPortrait = 'a portrait already delivered';
let service;
let window;
let user;
let originals;

before(async () => {
  mkdirSync(photos, { recursive: true });
  writePhotos(photos);
  writeFileSync(path.join(photos, '01 beach.CR2'), 'raw of the beach');
  mkdirSync(exported);
  writeFileSync(path.join(exported, '04 portrait.tif'), existingPortrait);
  originals = snapshot(photos);
  unlockKeyring(folders);
  service = await FakeService.start();
  service.on('POST', '/galleries', { status: 201, json: gallery });
  service.on('POST', '/galleries/g%207/photos', { status: 201, json: {} });
  service.on('GET', '/galleries', { json: { galleries } });
  service.on('GET', '/me', {
    json: {
      email: 'ana@studio.example',
      notificationEmail: 'ana@studio.example',
      language: 'pt',
      totalPhotoLimit: 1000,
      totalPhotosUsed: 120,
    },
  });
  service.on('GET', '/languages', {
    json: { languages: [{ label: 'Português', code: 'pt', flag: '🇵🇹' }] },
  });
  service.on('GET', '/galleries/g%207/selections', { json: { photos: selections } });
  service.on('GET', '/galleries/g%207/annotated-photos', { json: { photos: [annotated] } });
  service.on('GET', '/galleries/g%207/photos/p1/annotation/drawing', { body: drawing });
});
after(async () => {
  await window?.session.quit();
  await window?.driver.stop();
  await service?.stop();
  await removeFolders(folders);
});

async function start() {
  window = await openWindow({
    folders,
    env: { VARAZA_TEST_SERVICE_URL: service.url, LANGUAGE: 'en_US' },
  });
  user = new PageUser(window.session);
  await eventually(
    () => window.session.run(() => !!document.querySelector('.app-header')),
    'the page to draw',
  );
}

async function restart() {
  await window.session.closeWindow();
  await window.driver.stop();
  await start();
  await waitForStoredKey(window.session);
}

const text = (css) => user.texts(css);

// The key, trimmed, on every call but the list of languages, which needs none.
function assertKeyOnEveryCall() {
  for (const request of service.received) {
    const expected = request.path === '/languages' ? undefined : `Bearer ${apiKey}`;
    assert.equal(request.headers.authorization, expected, `${request.method} ${request.path}`);
  }
}
const click = (step, label) => user.click(step, label);
const type = (css, value) => user.type(css, value);

// The JPEG's pixel size from its frame header.
function jpegSize(bytes) {
  assert.equal(bytes.readUInt16BE(0), 0xffd8, 'a JPEG');
  for (let at = 2; at < bytes.length;) {
    const marker = bytes.readUInt16BE(at);
    const length = bytes.readUInt16BE(at + 2);
    if (marker >= 0xffc0 && marker <= 0xffc2) {
      return { height: bytes.readUInt16BE(at + 5), width: bytes.readUInt16BE(at + 7) };
    }
    at += 2 + length;
  }
  throw new Error('no frame header');
}

// The parts of a multipart body: their headers and bytes.
function multipartParts(request) {
  const boundary = /boundary=([^;]+)/.exec(request.headers['content-type'])[1];
  const body = request.body;
  const parts = [];
  let at = body.indexOf(`--${boundary}`) + boundary.length + 4;
  for (;;) {
    const next = body.indexOf(`\r\n--${boundary}`, at);
    if (next < 0) break;
    const headerEnd = body.indexOf('\r\n\r\n', at);
    parts.push({
      headers: body.subarray(at, headerEnd).toString(),
      bytes: body.subarray(headerEnd + 4, next),
    });
    at = next + boundary.length + 6;
  }
  return parts;
}

test('a first start without a key shows the missing-key notice and nothing reaches the service', async () => {
  await start();
  assert.deepEqual(await text('.notice span'), [
    'Enter your API key in Settings to publish galleries and manage your account.',
  ]);
  assert.deepEqual(service.received, []);
});

test('Settings from the menu: the key pasted with a trailing blank, the notice gone, the usage shown', async () => {
  const { session } = window;
  await session.click(await session.find('button.menu-trigger'));
  await click('*[@role="menuitem"]', 'Settings');
  await eventually(
    async () => (await text('.modal h2')).includes('Settings'),
    'the Settings dialog',
  );
  // Pasted as a user pastes it: from the clipboard, with the blank a copy from a mail brings.
  await pasteInto(session, '#settings-api-key', `${apiKey} `);
  assert.equal(
    await session.run(() => document.querySelector('#settings-api-key').value),
    `${apiKey} `,
  );
  await eventually(async () => (await text('.notice')).length === 0, 'the notice to go');
  await eventually(
    async () => (await text('.settings-modal .progress span')).includes('120/1000'),
    'the usage',
  );
  await session.click(await session.find('.modal-close'));
  await eventually(async () => (await text('.modal')).length === 0, 'the dialog to close');
  const me = service.requests('GET', '/me');
  assert.ok(me.length >= 1);
  for (const request of me)
    assert.equal(request.headers.authorization, `Bearer ${apiKey}`, 'the key sent trimmed');
});

test('the folder chosen in the dialog lists its four photos and leaves the text file out', async () => {
  await user.pickFolder('Choose source folder', photos);
  await eventually(async () => (await text('.hint')).includes('4 images detected'), 'the listing');
});

test('a text watermark placed automatically is published, followed to its link and copied', async () => {
  const { session } = window;
  await type('input[placeholder="© Your Name"]', '© Ana Studio');
  const position = await session.find('select');
  await session.click(position);
  await session.click(await user.byText('option', 'Smart'));
  await type('input[placeholder="Alice & Bob"]', 'Ana & Rui');

  await click('button', 'Publish gallery');
  const link = 'https://gallery.varaza.app/g/tok-journey';
  await eventually(async () => (await text('.gallery-result a')).includes(link), 'the share link');
  await click('button', 'Copy');
  await eventually(
    async () => (await text('.gallery-result button')).includes('Copied!'),
    'the copied flag',
  );
  const clipboard = await run('xclip', ['-o', '-selection', 'clipboard']).then((r) => r.stdout);
  assert.equal(clipboard, link);

  // What the service got: the gallery, then each photo in file-name order, with the key; the
  // gallery list came in at start.
  assertKeyOnEveryCall();
  assert.ok(service.requests('GET', '/galleries').length >= 1);
  assert.deepEqual(
    service.requests('POST').map((r) => `${r.method} ${r.path}`),
    ['POST /galleries', ...Array(4).fill('POST /galleries/g%207/photos')],
  );
  const created = service.requests('POST', '/galleries')[0].json;
  assert.equal(created.name, 'Ana & Rui');

  const uploads = service.requests('POST', '/galleries/g%207/photos');
  const names = ['01 beach.jpg', '02 dunes.png', '03 pier.webp', '04 portrait.tif'];
  uploads.forEach((request, index) => {
    const parts = multipartParts(request);
    assert.equal(parts.length, 2, names[index]);
    assert.match(parts[0].headers, new RegExp(`filename="${names[index]}"`));
    const size = jpegSize(parts[0].bytes);
    // 640 × 480 photos; the TIFF's orientation stands it upright.
    assert.deepEqual(
      size,
      index === 3 ? { width: 480, height: 640 } : { width: 640, height: 480 },
      names[index],
    );
    assert.equal(
      Math.max(...Object.values(jpegSize(parts[1].bytes))),
      480,
      `${names[index]} thumbnail`,
    );
  });
  assert.deepEqual(
    snapshot(photos),
    originals,
    'the originals are untouched and nothing was added',
  );
});

const rows = () =>
  window.session.run(() =>
    [...document.querySelectorAll('.gallery-row strong')].map((e) => e.textContent),
  );

test('in Manage the filter finds the gallery among 500, and its selections are exported and annotations downloaded', async () => {
  const { session } = window;
  await click('*[@role="tab"]', 'Manage galleries');
  await eventually(async () => (await rows()).length > 0, 'the gallery list');
  await type('input.gallery-filter', 'ana & RUI');
  await eventually(
    async () => JSON.stringify(await rows()) === '["Ana & Rui"]',
    'the filtered list',
  );
  await session.click(await session.find('.gallery-row'));
  await eventually(
    async () => (await text('button')).includes('Export selected originals'),
    'the selections',
  );
  assert.ok(service.requests('GET', '/galleries/g%207/selections').length >= 1);
  assert.ok(service.requests('GET', '/galleries/g%207/annotated-photos').length >= 1);

  await user.pickFolder('Choose source folder', photos);
  await user.pickFolder('Choose export folder', exported);
  await type('input[placeholder="e.g. CR2, XMP, NEF"]', 'cr2');
  const include = await session.call('POST', '/element', {
    using: 'xpath',
    value: '//label[contains(., "Include client annotations")]/input',
  });
  if (
    !(await session.run(
      () =>
        document.evaluate(
          '//label[contains(., "Include client annotations")]/input',
          document,
          null,
          9,
        ).singleNodeValue.checked,
    ))
  ) {
    await session.click(Object.values(include)[0]);
  }

  await click('button', 'Export selected originals');
  await eventually(
    async () => (await text('.modal h2')).includes('File already exists'),
    'the conflict prompt',
  );
  assert.match((await text('.modal p')).join(' '), /"\u206804 portrait.tif\u2069" already exists/);
  await click('button', 'Skip');
  await eventually(
    async () => (await text('.log > *')).some((line) => line.startsWith('Done: 1 photos exported')),
    'the export to finish',
  );
  assert.deepEqual(snapshot(exported), {
    '01 beach.CR2': originals['01 beach.CR2'],
    '01 beach.annotation-drawing.png': sha256Of(drawing),
    '01 beach.comment.txt': sha256Of(Buffer.from('Crop tighter')),
    '01 beach.jpg': originals['01 beach.jpg'],
    '04 portrait.tif': sha256Of(Buffer.from(existingPortrait)),
  });

  await click('button', 'Download annotations to source folder');
  await eventually(
    async () =>
      (await text('.log > *')).some((line) =>
        line.startsWith('Done: 2 annotation files downloaded'),
      ),
    'the download to finish',
  );
  assert.deepEqual(snapshot(photos), {
    ...originals,
    '01 beach.annotation-drawing.png': sha256Of(drawing),
    '01 beach.comment.txt': sha256Of(Buffer.from('Crop tighter')),
  });
  assertKeyOnEveryCall();
});

test('after a restart the key, the watermark settings and the last folder are there again', async () => {
  await restart();
  const { session } = window;
  assert.deepEqual(await text('.notice'), []);
  assert.equal(
    await session.run(() => document.querySelector('input[placeholder="© Your Name"]').value),
    '© Ana Studio',
  );
  assert.equal(await session.run(() => document.querySelector('select').value), 'auto');
  // The dialog opens in the last folder: accepting it as it is chooses that folder again.
  await click('button', 'Choose source folder');
  await user.chooseFolder();
  await eventually(async () => (await text('.path')).includes(photos), 'the last folder');
  // The downloaded drawing is a PNG beside the photos now: it is listed with them.
  await eventually(async () => (await text('.hint')).includes('5 images detected'), 'the listing');
});
