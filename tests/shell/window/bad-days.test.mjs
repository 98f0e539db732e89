// Bad days: the service out of reach or failing, a refused key, a photo damaged partway
// through a publish, a source folder gone before the publish, an export folder that cannot
// be written. Each shows its own error line in the card it belongs to, nothing stays busy,
// and the window goes on working.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, mkdirSync, rmSync, truncateSync } from 'node:fs';
import path from 'node:path';
import { after, before, beforeEach, test } from 'node:test';

import { FakeService } from './fake-service.mjs';
import {
  isolated,
  PageUser,
  reloadPage,
  snapshot,
  unlockKeyring,
  waitForStoredKey,
  writePhotos,
} from './page-user.mjs';
import { eventually, freePort, openWindow, removeFolders, userFolders } from './webdriver.mjs';

const gallery = { id: 'g1', accessToken: 'tok' };
const summary = {
  id: 'g1',
  name: 'Ana & Rui',
  accessToken: 'tok',
  createdAt: '2024-05-01T10:00:00Z',
  photoCount: 4,
  selectedCount: 1,
  annotatedCount: 0,
  style: 'classic',
};
const galleryCard = 'Galleries';
const publishCard = 'Publish gallery';

let service;
const folders = userFolders();
before(async () => {
  unlockKeyring(folders);
  service = await FakeService.start();
});
// Each day starts with a service of its own: an answer left scripted by the day before (a
// refused key, say) would put a notice above the cards while this one clicks in them.
beforeEach(() => service.reset());
after(async () => {
  await service?.stop();
  await removeFolders(folders);
});

// A window on `url` with the key in the store, its page on the Create tab.
async function openWith(t, url = service.url) {
  const window = await openWindow({
    folders,
    env: { VARAZA_TEST_SERVICE_URL: url, LANGUAGE: 'en_US' },
  });
  t.after(async () => {
    await window.session.quit();
    await window.driver.stop();
  });
  const { session } = window;
  await session.invoke('store_api_key', { apiKey: 'bad-day-key' });
  await reloadPage(session);
  await waitForStoredKey(session);
  return new PageUser(session);
}

const tab = (user, label) => user.click('*[@role="tab"]', label);

async function errorsIn(user, card) {
  return eventually(async () => {
    const lines = (await user.errorLines()).filter((line) => line.card === card);
    return lines.length > 0 && lines.map((line) => line.text);
  }, `an error line in ${card}`);
}

// A folder of photos chosen and a gallery named: Publish is ready.
async function preparePublish(user, folder) {
  await user.pickFolder('Choose source folder', folder);
  await user.type('input[placeholder="© Your Name"]', '© Studio');
  await user.type('input[placeholder="Alice & Bob"]', 'Bad day');
  await eventually(
    () =>
      user.session.run(() =>
        [...document.querySelectorAll('button.primary')].some(
          (b) => b.textContent === 'Publish gallery' && !b.disabled,
        ),
      ),
    'Publish to be ready',
  );
}

const publishReady = (user) =>
  user.session.run(() =>
    [...document.querySelectorAll('button.primary')].some(
      (b) => b.textContent === 'Publish gallery' && !b.disabled,
    ),
  );

test('the service out of reach: the gallery list says so and Refresh works again', async (t) => {
  const user = await openWith(t, `http://127.0.0.1:${await freePort()}`);
  await tab(user, 'Manage galleries');
  const [line] = await errorsIn(user, galleryCard);
  assert.match(line, /^Could not fetch your galleries \(.+\)$/);
  await eventually(
    () => user.texts('button').then((b) => b.includes('Refresh list')),
    'Refresh to come back',
  );
});

test('500 on every call: the list and the publish each show their error, and recover', async (t) => {
  const photos = path.join(folders.home, 'five-hundred');
  mkdirSync(photos, { recursive: true });
  writePhotos(photos);
  for (const route of ['GET /galleries', 'POST /galleries']) {
    const [method, where] = route.split(' ');
    service.on(method, where, { status: 500, body: 'database down' });
  }
  const user = await openWith(t);
  await preparePublish(user, photos);
  await user.click('button', 'Publish gallery');
  const [publishLine] = await errorsIn(user, publishCard);
  assert.match(
    publishLine,
    /^Could not create the gallery on the server \(.*500.*database down.*\)$/,
  );
  await eventually(() => publishReady(user), 'Publish ready again');

  await tab(user, 'Manage galleries');
  const [listLine] = await errorsIn(user, galleryCard);
  assert.match(listLine, /^Could not fetch your galleries \(.*500.*\)$/);
  service.on('GET', '/galleries', { json: { galleries: [summary] } });
  await user.click('button', 'Refresh list');
  await eventually(
    async () => (await user.texts('.gallery-row strong')).includes('Ana & Rui'),
    'the list',
  );
  assert.deepEqual(
    (await user.errorLines()).filter((l) => l.card === galleryCard),
    [],
  );
});

test('a refused key: the notice tells the user to check it in Settings', async (t) => {
  service.on('GET', '/galleries', { status: 401, json: {} });
  service.on('GET', '/me', { status: 401, json: {} });
  const user = await openWith(t);
  await tab(user, 'Manage galleries');
  const refused = 'Your API key is invalid or your account is inactive. Update it in Settings.';
  await eventually(async () => (await user.texts('.notice span')).includes(refused), 'the notice');
  const [line] = await errorsIn(user, galleryCard);
  assert.equal(line, 'Invalid or missing API key');
  // The rest of the window still answers: the Create tab comes back.
  await tab(user, 'Create a gallery');
  await eventually(async () => (await user.texts('h2')).includes('Photos'), 'the Create tab');
});

test('a photo damaged partway through: the interruption warning, the gallery left to delete', async (t) => {
  const photos = path.join(folders.home, 'damaged');
  mkdirSync(photos, { recursive: true });
  writePhotos(photos);
  truncateSync(path.join(photos, '03 pier.webp'), 60);
  service.on('POST', '/galleries', { status: 201, json: gallery });
  service.on('POST', '/galleries/g1/photos', { status: 201, json: {} });
  const user = await openWith(t);
  await preparePublish(user, photos);
  await user.click('button', 'Publish gallery');
  const [line] = await errorsIn(user, publishCard);
  assert.match(line, /^Could not read image \u2068.*03 pier\.webp\u2069 \(.+\)$/);
  const warning = await user.texts('.warning');
  assert.equal(warning.length, 1);
  assert.match(warning[0], /Publishing was interrupted/);
  assert.match(warning[0], /2 of 4 photos sent/);
  assert.match(warning[0], /Delete it from the Manage tab/);
  assert.equal(service.requests('POST', '/galleries/g1/photos').length, 2);
  await eventually(() => publishReady(user), 'Publish ready again');
});

test('the source folder deleted after its listing: the publish says the folder is gone', async (t) => {
  const photos = path.join(folders.home, 'deleted soon');
  mkdirSync(photos, { recursive: true });
  writePhotos(photos);
  service.on('POST', '/galleries', { status: 201, json: gallery });
  const user = await openWith(t);
  await preparePublish(user, photos);
  rmSync(photos, { recursive: true });
  await user.click('button', 'Publish gallery');
  const [line] = await errorsIn(user, publishCard);
  assert.ok(line.includes(photos), line);
  assert.deepEqual(service.requests('POST', '/galleries/g1/photos'), []);
  await eventually(() => publishReady(user), 'Publish ready again');
});

test('a read-only export folder: the Selections card reports each copy that failed', async (t) => {
  const photos = path.join(folders.home, 'originals');
  const exported = path.join(folders.home, 'read-only');
  mkdirSync(photos, { recursive: true });
  mkdirSync(exported);
  writePhotos(photos);
  const originals = snapshot(photos);
  // Root writes through a read-only mode: the folder is made immutable as well.
  chmodSync(exported, 0o555);
  if (process.getuid() === 0) execFileSync('chattr', ['+i', exported]);
  t.after(() => {
    if (process.getuid() === 0) execFileSync('chattr', ['-i', exported]);
    chmodSync(exported, 0o755);
  });
  service.on('GET', '/galleries', { json: { galleries: [summary] } });
  service.on('GET', '/galleries/g1/selections', {
    json: { photos: [{ id: 'p1', fileName: '01 beach.jpg' }] },
  });
  service.on('GET', '/galleries/g1/annotated-photos', { json: { photos: [] } });
  const user = await openWith(t);
  await tab(user, 'Manage galleries');
  await eventually(
    async () => (await user.texts('.gallery-row strong')).includes('Ana & Rui'),
    'the list',
  );
  await user.click('strong', 'Ana & Rui');
  await eventually(
    async () => (await user.texts('button')).includes('Export selected originals'),
    'selections',
  );
  await user.pickFolder('Choose source folder', photos);
  await user.pickFolder('Choose export folder', exported);
  await user.click('button', 'Export selected originals');
  const log = await eventually(async () => {
    const lines = await user.texts('.log > *');
    return lines.some((l) => l.startsWith('Done:')) && lines;
  }, 'the export to end');
  assert.ok(
    log.some((l) => l.startsWith(`✗ ${isolated('01 beach.jpg')} — `)),
    JSON.stringify(log),
  );
  assert.ok(
    log.includes('Done: 0 photos exported (not counting sidecars), 1 failed, 0 skipped.'),
    JSON.stringify(log),
  );
  assert.deepEqual(snapshot(photos), originals);
  await eventually(
    () => user.texts('button').then((b) => b.includes('Export selected originals')),
    'Export again',
  );
});
