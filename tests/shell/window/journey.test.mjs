// One photographer's day through the real window, from a fresh start: empty per-user folders,
// the secret store on the test's own bus, the service a fake one on 127.0.0.1, the photo
// folder chosen in the real GTK dialog. Each step below builds on the one before.
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { FakeService } from './fake-service.mjs';
import { buildDir, eventually, openWindow, removeFolders, sleep, userEnvironment, userFolders } from './webdriver.mjs';

const run = promisify(execFile);
const xdotool = (...args) => run('xdotool', args, { timeout: 10000 }).then((r) => r.stdout.trim());

const apiKey = 'journey-key-0001';
const gallery = { id: 'g 7', accessToken: 'tok-journey' };

const folders = userFolders();
const photos = path.join(folders.home, 'Pictures', 'Wedding Ana');
let service;
let window;
let originals;

const sha256 = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');
const snapshot = (folder) => Object.fromEntries(readdirSync(folder).sort().map((name) => [name, sha256(path.join(folder, name))]));

before(async () => {
  mkdirSync(photos, { recursive: true });
  execFileSync(path.join(buildDir, 'varaza-test-write-photos'), [photos]);
  originals = snapshot(photos);
  execFileSync('gnome-keyring-daemon', ['--daemonize', '--unlock', '--components=secrets'], {
    env: userEnvironment(folders),
    input: 'test password',
    stdio: ['pipe', 'ignore', 'inherit'],
  });
  service = await FakeService.start();
  service.on('POST', '/galleries', { status: 201, json: gallery });
  service.on('POST', '/galleries/g%207/photos', { status: 201, json: {} });
});
after(async () => {
  await window?.session.quit();
  await window?.driver.stop();
  await service?.stop();
  await removeFolders(folders);
});

async function start() {
  window = await openWindow({ folders, env: { VARAZA_TEST_SERVICE_URL: service.url, LANGUAGE: 'en_US' } });
  await eventually(() => window.session.run(() => !!document.querySelector('.app-header')), 10000, 'the page to draw');
}

async function restart() {
  await window.session.closeWindow();
  await window.driver.stop();
  await start();
}

// The page's texts, as a user reads them.
const text = (css) => window.session.run((css) => [...document.querySelectorAll(css)].map((e) => e.textContent.trim()), css);

// The element of `css` whose text is `label`, as WebDriver knows it.
async function byText(css, label) {
  const element = await window.session.call('POST', '/element', {
    using: 'xpath',
    value: `//${css}[normalize-space(.)=${JSON.stringify(label)}]`,
  });
  return Object.values(element)[0];
}

const click = async (css, label) => window.session.click(await byText(css, label));

async function type(element, value) {
  await window.session.call('POST', `/element/${element}/clear`, {});
  await window.session.call('POST', `/element/${element}/value`, { text: value });
}

async function findWindow(title) {
  const found = await eventually(
    () => xdotool('search', '--onlyvisible', '--name', `^${title}$`).catch(() => ''),
    10000,
    `the window "${title}"`,
  );
  return found.split('\n')[0];
}

// Answers the folder dialog: `folder` typed into its location field, or, without one, the
// folder the dialog opened in.
async function chooseFolder(folder) {
  const dialog = await findWindow('Choose a folder');
  await xdotool('windowfocus', '--sync', dialog);
  if (folder !== undefined) {
    await xdotool('key', '--clearmodifiers', 'ctrl+l');
    await sleep(200);
    await xdotool('type', '--delay', '5', folder);
    await sleep(200);
    await xdotool('key', 'Return');
    await sleep(300);
  }
  await xdotool('key', 'Return').catch(() => {});
  await eventually(() => xdotool('search', '--onlyvisible', '--name', '^Choose a folder$').then(() => false, () => true),
    10000, 'the dialog to close');
}

// The JPEG's pixel size from its frame header.
function jpegSize(bytes) {
  assert.equal(bytes.readUInt16BE(0), 0xffd8, 'a JPEG');
  for (let at = 2; at < bytes.length; ) {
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
    parts.push({ headers: body.subarray(at, headerEnd).toString(), bytes: body.subarray(headerEnd + 4, next) });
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

test('with the key in the secret store the notice is gone after a restart', async () => {
  // The Settings dialog is where a user pastes it; the store behind it is the same.
  assert.deepEqual(await window.session.invoke('store_api_key', { apiKey }), { ok: null });
  await restart();
  assert.deepEqual(await text('.notice'), []);
});

test('the folder chosen in the dialog lists its four photos and leaves the text file out', async () => {
  await click('button', 'Choose source folder');
  await chooseFolder(photos);
  await eventually(async () => (await text('.path')).includes(photos), 10000, 'the chosen folder');
  await eventually(async () => (await text('.hint')).includes('4 images detected'), 10000, 'the listing');
});

test('a text watermark placed automatically is published, followed to its link and copied', async () => {
  const { session } = window;
  await type(await session.find('input[placeholder="© Your Name"]'), '© Ana Studio');
  const position = await session.find('select');
  await session.click(position);
  await session.click(await byText('option', 'Smart'));
  await type(await session.find('input[placeholder="Alice & Bob"]'), 'Ana & Rui');

  await click('button', 'Publish gallery');
  const link = 'https://gallery.varaza.app/g/tok-journey';
  await eventually(async () => (await text('.gallery-result a')).includes(link), 30000, 'the share link');
  await click('button', 'Copy');
  await eventually(async () => (await text('.gallery-result button')).includes('Copied!'), 5000, 'the copied flag');
  const clipboard = await run('xclip', ['-o', '-selection', 'clipboard']).then((r) => r.stdout);
  assert.equal(clipboard, link);

  // What the service got: the gallery, then each photo in file-name order, with the key.
  assert.deepEqual(service.received.map((r) => `${r.method} ${r.path}`), [
    'POST /galleries',
    ...Array(4).fill('POST /galleries/g%207/photos'),
  ]);
  for (const request of service.received) assert.equal(request.headers.authorization, `Bearer ${apiKey}`);
  const created = service.received[0].json;
  assert.equal(created.name, 'Ana & Rui');

  const uploads = service.requests('POST', '/galleries/g%207/photos');
  const names = ['01 beach.jpg', '02 dunes.png', '03 pier.webp', '04 portrait.tif'];
  uploads.forEach((request, index) => {
    const parts = multipartParts(request);
    assert.equal(parts.length, 2, names[index]);
    assert.match(parts[0].headers, new RegExp(`filename="${names[index]}"`));
    const size = jpegSize(parts[0].bytes);
    // 640 × 480 photos; the TIFF's orientation stands it upright.
    assert.deepEqual(size, index === 3 ? { width: 480, height: 640 } : { width: 640, height: 480 }, names[index]);
    assert.equal(Math.max(...Object.values(jpegSize(parts[1].bytes))), 480, `${names[index]} thumbnail`);
  });
  assert.deepEqual(snapshot(photos), originals, 'the originals are untouched and nothing was added');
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
  await chooseFolder();
  await eventually(async () => (await text('.path')).includes(photos), 10000, 'the last folder');
  await eventually(async () => (await text('.hint')).includes('4 images detected'), 10000, 'the listing');
  assert.deepEqual(snapshot(photos), originals);
});
